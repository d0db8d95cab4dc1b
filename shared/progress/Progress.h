#pragma once

#include <QString>

/// The one-bar progress a long command steps from its own loop. Core code sees only this; the
/// program shows a window behind it, the command-line tool prints to stderr, tests count.
class ProgressSink
{
public:
    virtual ~ProgressSink() = default;
    virtual void open(int maximum, const QString &title) = 0;
    virtual void step() = 0;
    virtual void reset() = 0;
    virtual void close() = 0;
};

/// The two-bar progress of the print run: an outer bar and an inner bar for the copies of a row.
class Progress2Sink
{
public:
    virtual ~Progress2Sink() = default;
    virtual void open(int maximum, const QString &title) = 0;
    virtual void step() = 0;
    virtual void reset() = 0;
    virtual void setInner(int maximum) = 0;
    virtual void stepInner() = 0;
    virtual void close() = 0;
};

/// A bar's arithmetic: position kept between 0 and the maximum, percentage for display.
class ProgressBarState
{
public:
    void setMaximum(int maximum)
    {
        m_maximum = maximum < 0 ? 0 : maximum;
        m_position = 0;
    }
    void setPosition(int position)
    {
        m_position = position < 0 ? 0 : (position > m_maximum ? m_maximum : position);
    }
    void step() { setPosition(m_position + 1); }
    int maximum() const { return m_maximum; }
    int position() const { return m_position; }
    /// 0 to 100; a maximum of 0 shows 0 whatever the steps.
    int percent() const
    {
        return m_maximum == 0 ? 0 : int((qint64(m_position) * 100) / m_maximum);
    }

private:
    int m_maximum = 0;
    int m_position = 0;
};

/// Progress that goes nowhere, for callers that need none.
class NullProgress : public ProgressSink, public Progress2Sink
{
public:
    void open(int, const QString &) override {}
    void step() override {}
    void reset() override {}
    void setInner(int) override {}
    void stepInner() override {}
    void close() override {}
};
