#pragma once

class GoodsTable;
class QWidget;
class TTunes;

/// The command "Прайс-лист (экспорт данных)": asks the fields and the editor, makes the price
/// list in the program directory and hands it to the desktop. A list that could not be made
/// is reported in a message box instead. The fields chosen for each editor are kept in tunes
/// and offered the next time.
void ExportPriceList(const GoodsTable &table, TTunes &tunes, QWidget *parent);
