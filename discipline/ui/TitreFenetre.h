#pragma once

class QBoxLayout;
class QLabel;
class QString;
class QWidget;

// The bold, larger title row that heads the discipline windows, named
// "lblTitre" so that tests find it.
QLabel *AjouteTitreFenetre(QWidget *fenetre, QBoxLayout *racine, const QString &texte);
