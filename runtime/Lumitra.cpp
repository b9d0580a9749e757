#include "Lumitra.h"
#include "Lumitra_p.h"
#include "DateUtils.h"
#include "LumitraVersion.h"

using namespace LumitraHost;

TLumitraPrivate::TLumitraPrivate(TLumitra *Owner, TColor Background)
    : Engine(Background), FAbout(qint16(LumitraVersionMajor << 8 | LumitraVersionMinor)),
      FThread(std::make_unique<TLumitra::TClockThread>(Owner))
{
}

TLumitra::TDateTime TLumitraPrivate::SampleTime()
{
    if (!FTimeSource) {
        FTime = Now();
        return FTime;
    }
    // Whatever the source throws stays here: it would otherwise leave a
    // paint through Qt's event loop or render code.
    try {
        FTime = FTimeSource();
    } catch (...) {
    }
    return FTime;
}

void TLumitraPrivate::PrepareDiscs()
{
    if (FDiscsBuilt && FDiscRevision == Engine.RampRevision())
        return;
    FDiscs.Build(Engine.ShadeColors(), TLumitraEngine::RampSize);
    FDiscRevision = Engine.RampRevision();
    FDiscsBuilt = true;
}

TLumitra::TLumitra(QWidget *Parent)
    : TCustomControl(Parent), d(std::make_unique<TLumitraPrivate>(this, Color()))
{
    SetHeight(128);
    SetWidth(128);
    Canvas()->Brush().SetStyle(bsClear);
    Canvas()->SetDiscs(&d->FDiscs);
    d->SampleTime();
}

TLumitra::~TLumitra()
{
    if (d->FWatchedWindow)
        d->FWatchedWindow->removeEventFilter(this);
    // The worker must be gone before any of the state it may reach.
    d->FThread.reset();
}

void TLumitra::SetTimeSource(TTimeSource Source)
{
    d->FTimeSource = std::move(Source);
}

bool TLumitra::Active() const { return d->FActive; }
int TLumitra::FramesPerSecond() const { return d->Engine.FramesPerSecond(); }
TLumitra::TClockStyle TLumitra::ClockStyle() const { return TClockStyle(d->Engine.ClockStyle()); }
TLumitra::THourStyle TLumitra::ClockHourStyle() const { return THourStyle(d->Engine.ClockHourStyle()); }
int TLumitra::PixDistance() const { return d->Engine.PixDistance(); }
int TLumitra::PixelAngle() const { return d->Engine.PixelAngle(); }
int TLumitra::ClockRadius() const { return d->Engine.ClockRadius(); }
int TLumitra::ClockDistance() const { return d->Engine.ClockDistance(); }
double TLumitra::RotX() const { return d->Engine.RotX(); }
double TLumitra::RotY() const { return d->Engine.RotY(); }
double TLumitra::RotZ() const { return d->Engine.RotZ(); }
int TLumitra::IRotX() const { return d->Engine.IRotX(); }
int TLumitra::IRotY() const { return d->Engine.IRotY(); }
int TLumitra::IRotZ() const { return d->Engine.IRotZ(); }
TLumitra::TColor TLumitra::ClockColor() const { return d->Engine.ClockColor(); }
const TLumitra::TPicture *TLumitra::BackgroundImage() const { return &d->FBackgroundImage; }
int TLumitra::ImageSourcePointX() const { return d->FImageSourcePointX; }
int TLumitra::ImageSourcePointY() const { return d->FImageSourcePointY; }
bool TLumitra::Stretched() const { return d->FStretched; }
qint16 TLumitra::About() const { return d->FAbout; }

QColor TLumitra::GetClockColor() const
{
    return TColorToQColor(ClockColor());
}

QPixmap TLumitra::GetBackgroundImage() const
{
    return d->FBackgroundImage.ToPixmap();
}

TLumitra::TThreadPriority TLumitra::GetPriority() const
{
    return d->FThread->Priority();
}

void TLumitra::SetActive(bool Value)
{
    if (Value == d->FActive)
        return;
    d->FActive = Value;
    if (Value)
        d->FThread->Resume();
    else
        d->FThread->Suspend();
}

void TLumitra::SetFramesPerSecond(int Value)
{
    if (d->Engine.SetFramesPerSecond(Value))
        d->FThread->PeriodChanged();
}

void TLumitra::SetClockStyle(TClockStyle Value)
{
    if (d->Engine.SetClockStyle(TLumitraEngine::TClockStyle(Value)))
        Invalidate();
}

void TLumitra::SetClockHourStyle(THourStyle Value)
{
    if (d->Engine.SetClockHourStyle(TLumitraEngine::THourStyle(Value)))
        Invalidate();
}

void TLumitra::SetPixDistance(int Value)
{
    if (d->Engine.SetPixDistance(Value))
        Invalidate();
}

void TLumitra::SetPixelAngle(int Value)
{
    if (d->Engine.SetPixelAngle(Value))
        Invalidate();
}

void TLumitra::SetClockRadius(int Value)
{
    if (d->Engine.SetClockRadius(Value))
        Invalidate();
}

void TLumitra::SetClockDistance(int Value)
{
    if (d->Engine.SetClockDistance(Value))
        Invalidate();
}

void TLumitra::SetRotX(double Value) { d->Engine.SetRotX(Value); }
void TLumitra::SetRotY(double Value) { d->Engine.SetRotY(Value); }
void TLumitra::SetRotZ(double Value) { d->Engine.SetRotZ(Value); }

void TLumitra::SetIRotX(int Value)
{
    if (d->Engine.SetIRotX(Value))
        Invalidate();
}

void TLumitra::SetIRotY(int Value)
{
    if (d->Engine.SetIRotY(Value))
        Invalidate();
}

void TLumitra::SetIRotZ(int Value)
{
    if (d->Engine.SetIRotZ(Value))
        Invalidate();
}

void TLumitra::SetClockColor(TColor Value)
{
    if (d->Engine.SetClockColor(Value))
        Invalidate();
}

void TLumitra::SetClockColor(const QColor &Value)
{
    SetClockColor(QColorToTColor(Value));
}

void TLumitra::SetBackgroundImage(const TPicture *Value)
{
    d->FBackgroundImage.Assign(Value);
    Invalidate();
}

void TLumitra::SetBackgroundImage(const QPixmap &Value)
{
    TPicture Picture;
    Picture.SetPixmap(Value);
    SetBackgroundImage(&Picture);
}

void TLumitra::SetImageSourcePointX(int Value)
{
    if (Value == d->FImageSourcePointX)
        return;
    d->FImageSourcePointX = Value;
    Invalidate();
}

void TLumitra::SetImageSourcePointY(int Value)
{
    if (Value == d->FImageSourcePointY)
        return;
    d->FImageSourcePointY = Value;
    Invalidate();
}

void TLumitra::SetStretched(bool Value)
{
    if (Value == d->FStretched)
        return;
    d->FStretched = Value;
    Invalidate();
}

void TLumitra::SetPriority(TThreadPriority Value)
{
    if (std::uint8_t(Value) == std::uint8_t(d->FThread->Priority()))
        return;
    d->FThread->SetPriority(Value);
}

int TLumitra::Sine(int Degrees) const
{
    return d->Engine.Sine(Degrees);
}

int TLumitra::Cosine(int Degrees) const
{
    return d->Engine.Cosine(Degrees);
}
