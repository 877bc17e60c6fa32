#pragma once

#include "core/TBaseClasse.h"

#include <QList>
#include <QPair>
#include <QString>

// Another school, chosen in a pupil's study history.
class TEcoleDetail : public TBaseObject
{
public:
    QString NOM;
    QString ADRESSE;
    QString CODE_POSTAL;
    QString LOCALITE;
};

// Names, each with the school it stands for.
using TEcoleLines = QList<QPair<QString, TEcoleDetail *>>;

// The other schools, by name. Never saved.
class TListeEcole : public TDistributor
{
public:
    TListeEcole();

    TEcoleDetail *GetItem(int index) const { return static_cast<TEcoleDetail *>(Items[index]); }
    TEcoleDetail *FindById(int id) const;
    int FillStrings(TEcoleLines &strings) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int) override {}
};
