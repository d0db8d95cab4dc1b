#pragma once

class DocxDocument;

/// The visible window of the word processor. The layer itself needs no window (the command-line
/// tool links it); a deliverable with windows installs a host, and the layer tells it what the
/// operations do to the visible state. The documents stay owned by the layer.
class WordWindowHost
{
public:
    virtual ~WordWindowHost() = default;
    virtual void setVisible(bool visible) = 0;
    /// The active document changed: created, opened, or another one after a close; null when
    /// none is open any more (the host must drop the pointer it held).
    virtual void setDocument(DocxDocument *document) = 0;
    /// An operation of the layer changed the active document.
    virtual void documentChanged() = 0;
    virtual void setGridlines(bool on) = 0;
    /// Shows the page setup of the active document modally.
    virtual void showPageSetupDialog() = 0;
};

/// Installs the host (null removes it); the layer does not own it.
void WordSetWindowHost(WordWindowHost *host);
WordWindowHost *WordWindowHostInstalled();
