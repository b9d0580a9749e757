# A widget plugin for PyQt6's uic (loadUi and pyuic6): forms saved by Qt
# Designer name the clock's thread priorities by the C++ namespace that holds
# them (LumitraHost::tpHigher); this tells uic that the module Lumitra
# provides that scope.

pluginType = MODULE


def moduleInformation():
    return "Lumitra", ("LumitraHost",)
