#pragma once

#include "core/TBaseClasse.h"

#include <QByteArray>
#include <QString>

// One built-in document layout of DOCUMENT_QUIO.
class TModeleModeleDocumentQuio : public TBaseObject
{
public:
    int TypeModule = 0;
    int TypeSousModule = 0;
    int TypeFonction = 0;
    QString Libelle;
    QByteArray Layout; // the stored layout; empty when the row has none
    bool Custom = false;
    int Version = 0;
};

// The built-in document layouts. The program loads them once after the login
// (ModelesDocumentsQuio()); new rows take their identifier from the counter
// "ModeleDocumentQuio".
class TModelesDocumentsQuio : public TDistributor
{
public:
    TModelesDocumentsQuio();

    TModeleModeleDocumentQuio *GetItem(int index) const
    {
        return static_cast<TModeleModeleDocumentQuio *>(Items[index]);
    }

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // The documents belong to no module: the change right alone.
    std::optional<TDroitEcriture> DroitEcriture() const override { return TDroitEcriture{}; }
};

// The program's collection, loaded after the login and freed with the main
// window; null before and after.
TModelesDocumentsQuio *ModelesDocumentsQuio();
void SetModelesDocumentsQuio(std::unique_ptr<TModelesDocumentsQuio> modeles);
