#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

struct LabelSheet;
struct SheetTemplateGeometry;
#include <optional>

/// What the template designer does to a template, without windows: the new template's name and
/// its making, the centimetre texts of the size and spacing edits, their spin rules and the
/// lists whose positions give the word processor's values. The designer windows and
/// pricella-cli's "template" commands both act through it; every document access goes through
/// the Word layer, on the tag frame, shape 1 of the active document.
namespace TemplateDesign {

constexpr int FrameShape = 1;
constexpr double PointsPerCentimetre = 28.35;
/// One click of a spin button on a size, a spacing or the line weight, in points.
constexpr double SpinStep = 0.25;
/// One click of the spin button on the line's colour density (its transparency, 0 to 1).
constexpr double DensityStep = 0.01;

/// "Новый шаблон N.doc" with the least N from 1 whose file is not in the directory.
QString NewTemplateName(const QString &directory);

/// The template directory "CNN" of the program directory, created when missing; the empty text
/// and a message in error when it cannot be.
QString TemplateDirectory(QString *error = nullptr);

/// A name typed for a new template as it is saved: trimmed, with ".doc" added unless it ends in
/// ".doc" or ".docx", since the template list shows no other file.
QString TemplateFileName(const QString &typed);
/// Why a typed name cannot be a template's file name, or the empty text when it can.
QString TemplateNameProblem(const QString &typed);

/// A length in points as the edits show it in centimetres: rounded half away to two decimals,
/// with the separator and without trailing zeros (100 points give "3,53").
QString CentimetreText(double points, QChar separator);
/// A typed centimetre text in points, rounded half away to two decimals ("2" gives 56.7);
/// std::nullopt when the text does not read as a number.
std::optional<double> TypedPoints(QStringView text, QChar separator);
/// A size one spin click further: no limit, the word processor refuses what it cannot take.
double SpunSize(double points, bool up);
/// A spacing one spin click further, never below 0.
double SpunSpacing(double points, bool up);

/// The four values of the frame that the edits of "Размер и положение" show.
enum class FrameValue { Width, Height, Left, Top };
/// The frame's value in points; std::nullopt without a frame.
std::optional<double> ReadFrameValue(FrameValue which);
/// Sets one value and keeps the other three; returns the value the frame then has, or
/// std::nullopt when there is no frame or it refused.
std::optional<double> SetFrameValue(FrameValue which, double points);
/// One spin click on the value (SpunSize or SpunSpacing); std::nullopt as SetFrameValue.
std::optional<double> SpinFrameValue(FrameValue which, bool up);

/// The date and time pictures of the date panel, in their order.
const QStringList &DateFormats();
/// The texture list: preset texture n is entry n - 1.
const QStringList &TextureNames();
/// The line style list (1 to 5).
const QStringList &LineStyleNames();
/// The dash style list (1 to 8).
const QStringList &DashStyleNames();
/// The Russian names the window shows for the entries of those three lists, in the same order.
const QStringList &TextureCaptions();
const QStringList &LineStyleCaptions();
const QStringList &DashStyleCaptions();
/// A date picture as a Russian user reads it: "dd.MM.yyyy" is "ДД.ММ.ГГГГ"; quoted text stays.
QString DateFormatCaption(const QString &format);
/// The line pattern list (1 to 48).
const QStringList &PatternNames();

/// The lines of the field list the main program passes: names ended by CR LF (a bare LF or a
/// missing last line end is taken too); empty lines are left out.
QStringList FieldListLines(const QString &fieldList);

/// Makes a new template as the active document: margins 0, a frame of 100 by 80 points at 10, 10
/// with a borderless table of 5 by 5 cells, gridlines on; then saves it under the path that
/// choosePath returns for the proposed one (the template directory and NewTemplateName).
/// Does nothing and returns the empty text while the word processor is not started. On failure
/// returns the empty text and sets error; a document made but not saved stays open.
QString CreateNewTemplate(const std::function<QString(const QString &proposedPath)> &choosePath, QString &error);

/// The same for a sheet of labels: the page is the sheet's paper, the frame the label's size,
/// and the margins and the frame's place make a print run put each tag on a label. The table
/// in the frame has as many of 5 by 5 cells as the label has room for at about 21 by 5 mm each.
QString CreateSheetTemplate(const LabelSheet &sheet, const std::function<QString(const QString &proposedPath)> &choosePath,
                            QString &error);

/// The page and frame of the active document as a sheet template has them; std::nullopt
/// without a document or a frame.
std::optional<SheetTemplateGeometry> ReadTemplateGeometry();
/// The names of the catalogue's sheets whose size and spacing the active document's frame and
/// page still have, joined by ", "; empty when none or without a catalogue.
QString MatchingSheets();

} // namespace TemplateDesign
