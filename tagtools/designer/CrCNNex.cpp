#include "CrCNNex.h"

#include "shared/word/WordLayer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using TemplateDesign::FrameValue;

namespace {

QChar decimalSeparator()
{
    return QLocale().decimalPoint().front();
}

} // namespace

SpinArrows::SpinArrows(QWidget *parent)
    : QWidget(parent)
    , m_up(new QToolButton(this))
    , m_down(new QToolButton(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton *button : {m_up, m_down}) {
        button->setArrowType(button == m_up ? Qt::UpArrow : Qt::DownArrow);
        button->setAutoRepeat(true);
        button->setFixedSize(18, 11);
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(button);
    }
}

TCrCNNex_::TCrCNNex_(QWidget *parent)
    : DesignerWindow(parent)
{
    auto *top = new QWidget(this);
    top->setGeometry(0, 0, WindowWidth, FoldedHeight);
    m_newTemplate = new QPushButton(QStringLiteral("Создать новый шаблон"), top);
    m_newTemplate->setGeometry(8, 8, 180, 26);
    makeHelpButton(top)->setGeometry(194, 8, 26, 26);
    m_settings = new QCheckBox(QStringLiteral("Настройка шаблона"), top);
    m_settings->setGeometry(8, 40, 250, 20);

    m_tabs = new QTabWidget(this);
    m_tabs->setGeometry(4, FoldedHeight, WindowWidth - 8, UnfoldedHeight - FoldedHeight - 4);
    m_tabs->addTab(createFieldTab(), QStringLiteral("Вставить поле ценника"));
    m_tabs->addTab(createSizeTab(), QStringLiteral("Размер и положение"));

    connect(m_newTemplate, &QPushButton::clicked, this, &TCrCNNex_::CreateNewTemplate);
    connect(m_settings, &QCheckBox::toggled, this, &TCrCNNex_::setUnfolded);
    setUnfolded(false);
}

QWidget *TCrCNNex_::createFieldTab()
{
    auto *tab = new QWidget;
    m_fieldTabLayout = new QVBoxLayout(tab);
    m_fieldTabLayout->addWidget(new QLabel(QStringLiteral("Выберите поле из таблицы"), tab));
    m_fieldList = new QComboBox(tab);
    m_fieldList->setMaxVisibleItems(15);
    for (int n = 1; n <= 10; ++n)
        m_fieldList->addItem(QStringLiteral("Поле%1").arg(n));
    m_fieldTabLayout->addWidget(m_fieldList);
    m_insertField = new QPushButton(QStringLiteral("Вставить поле в ценник"), tab);
    m_insertField->setToolTip(QStringLiteral("Вставить поле в шаблон ценника"));
    m_fieldTabLayout->addWidget(m_insertField, 0, Qt::AlignLeft);

    m_dateBox = new QCheckBox(QStringLiteral("Вставить дату / время"), tab);
    m_fieldTabLayout->addWidget(m_dateBox);
    m_datePanel = new QWidget(tab);
    auto *date = new QGridLayout(m_datePanel);
    date->setContentsMargins(16, 0, 0, 0);
    date->addWidget(new QLabel(QStringLiteral("Формат"), m_datePanel), 0, 0);
    m_dateFormats = new QComboBox(m_datePanel);
    m_dateFormats->addItems(TemplateDesign::DateFormats());
    m_dateFormats->setMaxVisibleItems(17);
    date->addWidget(m_dateFormats, 0, 1);
    m_autoUpdate = new QCheckBox(QStringLiteral("Обновлять автоматич."), m_datePanel);
    m_autoUpdate->setChecked(true);
    date->addWidget(m_autoUpdate, 1, 1);
    m_insertDate = new QPushButton(QStringLiteral("Вставить"), m_datePanel);
    date->addWidget(m_insertDate, 2, 1, Qt::AlignLeft);
    date->setColumnStretch(1, 1);
    m_datePanel->hide();
    m_fieldTabLayout->addWidget(m_datePanel);
    m_fieldTabLayout->addStretch(1);

    connect(m_insertField, &QPushButton::clicked, this, &TCrCNNex_::InsertField);
    connect(m_dateBox, &QCheckBox::toggled, m_datePanel, &QWidget::setVisible);
    connect(m_insertDate, &QPushButton::clicked, this, &TCrCNNex_::InsertDateTime);
    return tab;
}

QWidget *TCrCNNex_::createValueRow(FrameValue which, const QString &label, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(label, row);
    caption->setMinimumWidth(110);
    layout->addWidget(caption);
    auto *edit = new QLineEdit(row);
    edit->setFixedWidth(80);
    layout->addWidget(edit);
    auto *arrows = new SpinArrows(row);
    layout->addWidget(arrows);
    layout->addWidget(new QLabel(QStringLiteral("см."), row));
    layout->addStretch(1);
    m_edits[size_t(which)] = edit;
    m_spins[size_t(which)] = arrows;
    // textEdited comes from the user only, not from the window filling the edit.
    connect(edit, &QLineEdit::textEdited, this, [this, which](const QString &text) { typed(which, text); });
    connect(arrows->upButton(), &QToolButton::clicked, this, [this, which] { spin(which, true); });
    connect(arrows->downButton(), &QToolButton::clicked, this, [this, which] { spin(which, false); });
    return row;
}

QWidget *TCrCNNex_::createSizeTab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    m_pageSetup = new QPushButton(QStringLiteral("Настроить параметры страницы "), tab);
    // The word processor's page setup dialog comes with its document window.
    m_pageSetup->setEnabled(false);
    layout->addWidget(m_pageSetup, 0, Qt::AlignLeft);

    auto *size = new QGroupBox(QStringLiteral(" Размер ценника "), tab);
    auto *sizeLayout = new QVBoxLayout(size);
    sizeLayout->addWidget(createValueRow(FrameValue::Width, QStringLiteral("ширина"), size));
    sizeLayout->addWidget(createValueRow(FrameValue::Height, QStringLiteral("высота"), size));
    layout->addWidget(size);

    auto *spacing = new QGroupBox(QStringLiteral(" Расстояние между ценниками "), tab);
    auto *spacingLayout = new QVBoxLayout(spacing);
    spacingLayout->addWidget(createValueRow(FrameValue::Left, QStringLiteral("по горизонтали"), spacing));
    spacingLayout->addWidget(createValueRow(FrameValue::Top, QStringLiteral("по вертикали"), spacing));
    layout->addWidget(spacing);
    layout->addStretch(1);
    return tab;
}

void TCrCNNex_::setUnfolded(bool unfolded)
{
    m_tabs->setVisible(unfolded);
    setFixedSize(WindowWidth, unfolded ? UnfoldedHeight : FoldedHeight);
}

void TCrCNNex_::InsertField()
{
    if (!WordSelectionInFrame()) {
        sayCursorOutsideFrame();
        return;
    }
    if (m_fieldList->currentIndex() >= 0)
        WordTypeText(QLatin1Char('<') + m_fieldList->currentText() + QLatin1Char('>'));
}

void TCrCNNex_::InsertDateTime()
{
    if (!WordSelectionInFrame()) {
        sayCursorOutsideFrame();
        return;
    }
    WordInsertDateTime(m_dateFormats->currentText(), m_autoUpdate->isChecked());
}

void TCrCNNex_::showValue(FrameValue which, std::optional<double> points)
{
    m_edits[size_t(which)]->setText(points ? TemplateDesign::CentimetreText(*points, decimalSeparator())
                                           : QStringLiteral("0"));
}

void TCrCNNex_::spin(FrameValue which, bool up)
{
    if (const std::optional<double> now = TemplateDesign::SpinFrameValue(which, up))
        showValue(which, now);
}

void TCrCNNex_::typed(FrameValue which, const QString &text)
{
    // The edit keeps what is being typed; only the frame changes.
    if (const std::optional<double> points = TemplateDesign::TypedPoints(text, decimalSeparator()))
        TemplateDesign::SetFrameValue(which, *points);
}

void TCrCNNex_::frameChanged()
{
    for (FrameValue which : {FrameValue::Width, FrameValue::Height, FrameValue::Left, FrameValue::Top})
        showValue(which, TemplateDesign::ReadFrameValue(which));
}
