#pragma once

class QWidget;

/// Moves a window that is about to be shown to the middle of the available area of the screen
/// its parent is on (the primary screen without a parent), bounded to that area. Qt would centre
/// a dialog over its parent, which puts it at a corner of the screen or partly off it when the
/// parent sits at an edge.
void CentreOnParentScreen(QWidget *window, const QWidget *parent);
