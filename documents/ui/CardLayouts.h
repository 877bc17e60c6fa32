#pragma once

#include "documents/CardModel.h"

class TFrmApercu;

// The cards composed on a preview window (TCarte::PrintCards and the stock
// layouts on apercu.PagePrinter()) go into the pupils' logs only when a
// print job of those pages ends: one "Carte d'étudiant" a card, dated when
// printed. Closing the preview unprinted logs nothing, and pages composed
// again on the same window drop what the earlier ones would have logged
// (the preview's own rule). Also refreshes the preview's page and label.
void RegisterCardLogs(TFrmApercu &apercu, TCardLogEntries entries);
