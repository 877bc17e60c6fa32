#pragma once

#include "core/TBaseClasse.h"

#include <QList>
#include <QString>

// One unit of the common-core evaluation grid.
class TGrilleEvaluation : public TBaseObject
{
public:
    QString CodeMatiere;
    int Niveau = 0;
    int NumeroUnite = 0;
    QString CodeUnite;
    QString LibelleUnite;
    QString AttenduGenerique;
};

// The common-core evaluation grid: the units of each subject, in unit number
// order. Reference data that comes with the database: nothing is written.
class TGrillesEvaluations : public TDistributor
{
public:
    TGrillesEvaluations();

    TGrilleEvaluation *GetItem(int index) const { return static_cast<TGrilleEvaluation *>(Items[index]); }
    // The number of units of the subject code (the official code on four digits).
    int CompteParMatiere(const QString &codeMatiere) const;
    // Replaces the list's content with that subject's units; returns their number.
    int ListeParMatiere(const QString &codeMatiere, QList<TGrilleEvaluation *> &liste) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};
