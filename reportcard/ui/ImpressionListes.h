#pragma once

#include "reportcard/ListesDeliberation.h"

class QWidget;
class TImpressionDeliberation;

// The box of a list that prints nothing (warning, information or plain
// message), else the list joins the run as a list report. True when added.
bool AjouteListeDeliberation(TImpressionDeliberation &run, const TListeDeliberation &liste);
// One list: its box, or its own run shown in the preview.
void ImprimeListeDeliberation(QWidget *owner, const TListeDeliberation &liste);
