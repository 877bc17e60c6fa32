#pragma once

#include "model/student/Class_Eleve.h"
#include "students/ui/PageEtudiant.h"

#include <QList>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The page "Historique": every study row of the pupil, by school year.
class TPageHistorique : public TPageEtudiant
{
public:
    explicit TPageHistorique(TFrmEtudiant &fenetre);
    void Charge() override;

    // Refills the grid from the pupil's rows; empty without a pupil.
    void Historique(TEleve *eleve);
    // The study row a line stands for; null for no line.
    const tEtudeEleve *EtudeDeLigne(const QTreeWidgetItem *ligne) const;

    void btnAjoutClick();
    void btnModifierClick();
    void btnSuppressionClick();

    QTreeWidget *DCTreeGrid1;
    QPushButton *btnAjout;
    QPushButton *btnModifier;
    QPushButton *btnSuppression;
    // The column captioned "Résultat", -1 when none.
    int ColonneResultat = -1;

private:
    void ChercheColonneResultat();
    // The school year of a line: its own year text, or its top line's.
    int AnneeDeLigne(const QTreeWidgetItem *ligne) const;

    // The rows the lines stand for, by the index each line holds.
    QList<tEtudeEleve> m_etudes;
};
