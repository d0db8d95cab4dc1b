#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

/// One sheet of self-adhesive labels: its paper and where its labels lie, in millimetres.
struct LabelSheet
{
    QString name;
    QString paper; // "A4"
    double paperWidth = 210;
    double paperHeight = 297;
    double width = 0; // of one label
    double height = 0;
    int across = 1;
    int down = 1;
    double left = 0; // the first label's left and top edges on the paper
    double top = 0;
    double horizontalPitch = 0; // from one label's left edge to the next one's
    double verticalPitch = 0;
    bool operator==(const LabelSheet &) const = default;
};

/// The page and the tag frame of a template made for a sheet, in points. The frame's left and
/// top count from the page margins and are also the gaps between tags, as a print run lays
/// them out.
struct SheetTemplateGeometry
{
    double pageWidth = 0;
    double pageHeight = 0;
    double leftMargin = 0;
    double rightMargin = 0;
    double topMargin = 0;
    double bottomMargin = 0;
    double frameLeft = 0;
    double frameTop = 0;
    double frameWidth = 0;
    double frameHeight = 0;
};

/// The catalogue of label sheets "labelsheets.txt" that ships in the program directory: one
/// sheet a line, fields separated by tabs (see the file's header), lines starting with "#" are
/// comments.
class LabelSheets
{
public:
    static constexpr double PointsPerMillimetre = 72.0 / 25.4;

    /// The catalogue of the program directory; beside the executable when the program
    /// directory (a per-user copy made before the catalogue shipped) has none.
    static QString catalogueFile();

    /// Reads the file. A line that is no sheet is skipped with a warning naming it. False, with
    /// errorString() set, when the file cannot be read.
    bool load(const QString &path);
    /// The same from the file's text; fileName names it in the warnings.
    void parse(const QString &text, const QString &fileName);
    const std::vector<LabelSheet> &sheets() const { return m_sheets; }
    QStringList warnings() const { return m_warnings; }
    QString errorString() const { return m_error; }

    /// The sheet of this name, letter case ignored; nullptr when there is none.
    const LabelSheet *find(const QString &name) const;
    /// The names of the sheets whose template has this geometry (within a tenth of a point: less than one spin click).
    QStringList matching(const SheetTemplateGeometry &geometry) const;

    /// The listing line: the file's ten fields, TAB-separated, millimetres with a point.
    static QString line(const LabelSheet &sheet);

private:
    std::vector<LabelSheet> m_sheets;
    QStringList m_warnings;
    QString m_error;
};

/// The template for a sheet: the frame is the label's size and the margins and gaps are such
/// that a print run puts tag n on label n. Where the labels reach the paper's edge the frame is
/// made narrower (or lower) by at most half a point, since a tag must end inside the margins.
/// std::nullopt, with error set, when the sheet's labels cannot be laid out so (a margin
/// narrower than the gap between labels).
std::optional<SheetTemplateGeometry> TemplateGeometry(const LabelSheet &sheet, QString *error = nullptr);
