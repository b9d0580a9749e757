# Points PyQt6's uic (loadUi and pyuic6) at the widget plugin installed beside
# this file, lumitra_uic/lumitra.py, wherever the prefix is. uic reads its
# plugin folders from PyQt6.uic.objcreator.widgetPluginPath each time it
# loads or compiles a form.
#
# lumitra_uic.pth imports this module when Python starts, for the site
# folders it reads itself (/usr and /usr/local on Debian); the hook waits
# until PyQt6.uic is imported, so a Python run without uic pays nothing.
# `python3 -m lumitra_uic form.ui -o ui_form.py` runs pyuic6 with the plugin
# from any folder on PYTHONPATH.
import os
import sys

PLUGIN_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lumitra_uic")
_OBJCREATOR = "PyQt6.uic.objcreator"


def register(objcreator=None):
    if objcreator is None:
        objcreator = sys.modules.get(_OBJCREATOR)
        if objcreator is None:
            return
    if PLUGIN_DIR not in objcreator.widgetPluginPath:
        objcreator.widgetPluginPath.append(PLUGIN_DIR)


class _Finder:
    """Registers the plugin folder right after PyQt6.uic.objcreator loads."""

    def find_spec(self, name, path=None, target=None):
        if name != _OBJCREATOR:
            return None
        import importlib.machinery
        found = importlib.machinery.PathFinder.find_spec(name, path)
        if found is None or found.loader is None:
            return found
        loader = found.loader
        exec_module = loader.exec_module

        def exec_and_register(module):
            exec_module(module)
            register(module)

        loader.exec_module = exec_and_register
        return found


def install():
    if _OBJCREATOR in sys.modules:
        register()
    elif not any(isinstance(f, _Finder) for f in sys.meta_path):
        sys.meta_path.insert(0, _Finder())


install()

if __name__ == "__main__":
    import PyQt6.uic.objcreator
    register(PyQt6.uic.objcreator)
    from PyQt6.uic.pyuic import main
    sys.exit(main())
