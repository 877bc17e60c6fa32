#pragma once

#include "reportcard/CertificatsDeliberation.h"

#include <QList>
#include <functional>

class QRadioButton;
class QWidget;

// Builds the certificate rows of a report card's certificate panel into the
// scroll box's content: a label and a panel of result radios per row, laid
// out as the former panel (overlapping buttons, 25 pixels a row). Both report
// cards share it so their panels keep one look and one set of object names.
void ConstruitLignesCertificats(QWidget *contenu, const QList<TLigneCertificat> &lignes,
                               const std::function<void(QRadioButton *)> &clic);
