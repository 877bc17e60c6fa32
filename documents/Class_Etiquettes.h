#pragma once

#include "core/TBaseClasse.h"

#include <QByteArray>
#include <QString>

// One label sheet format (ETIQUETTES): the sheet's geometry in millimetres
// and the content printed on each label, a rich text whose "[Code]" names
// are replaced by each pupil's values.
class TEtiquette : public TBaseObject
{
public:
    QString Nom;               // shown on the card
    QString ReferenceEtiq;     // the sheet's commercial reference
    int TotEtiqHorizontal = 0; // labels in one row
    int TotEtiqVertical = 0;   // rows on a sheet (kept, not used to print)
    double Hauteur = 0;        // one label
    double Largeur = 0;
    double MargeSuperieure = 0;   // sheet's top edge to the first row
    double MargeLaterale = 0;     // sheet's left edge to the first column
    double PasHorizontal = 0;     // left side of a label to the left side of the next
    double PasVertical = 0;       // top side of a label to the top side of the one below
    double MargeIntSuperieur = 0; // label's top edge to its text
    double MargeIntLaterale = 0;  // label's left edge to its text
    QByteArray Contenu;           // RTF as the wizard writes it (plain text is read too)

    // The content from its start: the whole text as stored.
    const QByteArray &GetContenu() const { return Contenu; }
};

// Every label sheet format, in identifier order.
class TEtiquettes : public TDistributor
{
public:
    TEtiquettes();

    // index < Count().
    TEtiquette *GetItem(int index) const { return static_cast<TEtiquette *>(Items[index]); }
    // New: appended; already there: marked modified. The collection owns it.
    TEtiquette *AddEtiquette(TEtiquette *etiquette);
    void DeleteEtiquette(TEtiquette *etiquette);

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // The documents belong to no module: the change right alone.
    std::optional<TDroitEcriture> DroitEcriture() const override { return TDroitEcriture{}; }
};
