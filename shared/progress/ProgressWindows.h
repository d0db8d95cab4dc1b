#pragma once

#include "Progress.h"

#include <QDialog>
#include <QWidget>

/// A bar that fills in proportion to position / maximum with the percentage in its middle,
/// left to right or bottom to top. It repaints at once whenever the percentage changes, so it
/// stays live while the caller's loop keeps the event loop waiting.
class TGauge : public QWidget
{
    Q_OBJECT
public:
    explicit TGauge(Qt::Orientation orientation, QWidget *parent = nullptr);
    void setMaximum(int maximum);
    void setPosition(int position);
    void step();
    const ProgressBarState &state() const { return m_state; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void repaintIfChanged(int previousPercent);
    Qt::Orientation m_orientation;
    ProgressBarState m_state;
};

enum class ProgressStyle { Normal, StayOnTop };

/// The one-bar progress window: a title bar and one horizontal bar.
class TCrPrgs_ : public QDialog
{
    Q_OBJECT
public:
    explicit TCrPrgs_(QWidget *parent = nullptr);
    TGauge *bar() const { return m_bar; }

private:
    TGauge *m_bar;
};

/// The borderless two-bar window: an outer horizontal bar and an inner vertical bar for the
/// copies of one row.
class TCrCRSS_ : public QDialog
{
    Q_OBJECT
public:
    explicit TCrCRSS_(QWidget *parent = nullptr);
    TGauge *outer() const { return m_outer; }
    TGauge *inner() const { return m_inner; }

private:
    TGauge *m_outer;
    TGauge *m_inner;
};

// One window of each kind at a time; the operations act on it and do nothing when none is open.
void ProgressOpen(int maximum, ProgressStyle style, const QString &title);
void ProgressStep();
void ProgressReset();
void ProgressClose();
/// The open one-bar window, or nullptr.
TCrPrgs_ *ProgressWindow();

void Progress2Open(int maximum, ProgressStyle style, const QString &title);
void Progress2Step();
void Progress2Reset();
void Progress2SetInner(int maximum);
void Progress2StepInner();
void Progress2Close();
TCrCRSS_ *Progress2Window();

/// The progress sinks of core code, shown in the windows above, always on top.
class WindowProgress : public ProgressSink
{
public:
    void open(int maximum, const QString &title) override { ProgressOpen(maximum, ProgressStyle::StayOnTop, title); }
    void step() override { ProgressStep(); }
    void reset() override { ProgressReset(); }
    void close() override { ProgressClose(); }
};

class WindowProgress2 : public Progress2Sink
{
public:
    void open(int maximum, const QString &title) override { Progress2Open(maximum, ProgressStyle::StayOnTop, title); }
    void step() override { Progress2Step(); }
    void reset() override { Progress2Reset(); }
    void setInner(int maximum) override { Progress2SetInner(maximum); }
    void stepInner() override { Progress2StepInner(); }
    void close() override { Progress2Close(); }
};
