#pragma once

#include <QMainWindow>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeView;

/// The setup window: choose a directory (typed, picked in the list or through the folder
/// button), tick whether to overwrite the user's table and templates, press "Установить",
/// which asks once naming the target and at the end says what was done. The copying itself is
/// Installer's.
class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    explicit TForm1(const QString &source, QWidget *parent = nullptr);

    /// The directory the user chose (shown in edir).
    QString chosenDirectory() const;
    void selectDirectory(const QString &dir);
    /// False when the last install failed or none was made.
    bool installed() const { return m_installed; }

    QLabel *Label1;
    QLineEdit *edir;
    QToolButton *folderButton;
    QTreeView *DirectoryListBox1;
    QComboBox *DriveComboBox1;
    QCheckBox *CheckBox1;
    QPushButton *BitBtn1;

private:
    void fillDrives();
    void selectDrive(int index);
    void install();
    void chooseFolder();
    void report(const class Installer &installer);

    QString m_source;
    QFileSystemModel *m_model;
    bool m_installed = false;
};
