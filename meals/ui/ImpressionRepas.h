#pragma once

#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>

class QTreeWidget;
class TEcole;
class TEleve;
class TFrmState;

// The meal documents of the record window, built as data trees (one node a
// pupil, "name=value" fields) so that tests can read them.
struct TDocumentRepas
{
    QString NomModele;     // "Facture", "ListeImpaye"
    QString Titre;
    QStringList Variables; // name=value
    QString Information;   // shown instead when nothing is to print
};

// The invoice of the month of `date` for the pupils.
TDocumentRepas ConstruitFactureRepas(QTreeWidget *arbre, TEcole &ecole, const QList<TEleve *> &eleves,
                                     TDateTime date, TDateTime aujourdhui);
// The pupils in debt over the period, with a progress window while it runs.
TDocumentRepas ConstruitRepasImpayes(QTreeWidget *arbre, TEcole &ecole, const QList<TEleve *> &eleves,
                                     TDateTime fin, TDateTime debut, TDateTime aujourdhui);

// Build and show (preview) or tell why nothing is printed.
void ImprimeFactureRepas(TEcole &ecole, const QList<TEleve *> &eleves, TDateTime date);
void ImprimeRepasImpayes(TEcole &ecole, const QList<TEleve *> &eleves, TDateTime fin, TDateTime debut);

// The unpaid search's progress window (FrmEtatImpayes): made at the first
// step, freed at the last.
void ProgressionImpayes(int position, int total, const QString &texte);
TFrmState *FenetreEtatImpayes();
