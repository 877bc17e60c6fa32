#pragma once

#include "core/TBaseClasse.h"

#include <QString>

// A kind of exit permission.
class TSortie : public TBaseObject
{
public:
    QString LIBELLE;
    QString CODE_SORTIE; // printed on the pupils' cards
    int TYPE_SORTIE = 0; // weekday covered: 2 Mon, 3 Tue, 6 Wed, 4 Thu, 5 Fri; 1 none
};

// The school's kinds of exit permission (table TYPE_SORTIE), by label.
class TLibSorties : public TDistributor
{
public:
    TLibSorties() { Load(); }
    TSortie *GetItem(int index) const { return static_cast<TSortie *>(Items[index]); }

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};
