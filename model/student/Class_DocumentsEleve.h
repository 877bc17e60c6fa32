#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QString>

// What a log entry records.
enum TTypeCommunication : int { tcLettre = 1, tcSms = 2, tcCourriel = 3 };

// One entry of a pupil's document log (DOCUMENT_ELEVE).
class TDocumentEleve : public TBaseObject
{
public:
    QString NOM_DOCUMENT;
    TDateTime DATE_ENVOI;
    int TYPE_COMMUNIC = 0;
    int MODELE_DOCUMENT_ID = 0;
    int SMS_ID = 0;
    // SMS_ID is written even when 0 (phone, messenger): only entries of
    // route 3 and the SMS routes without a gateway identifier have one.
    bool HasSmsId = false;
    int SMS_STATUS = 0;
    // A status given (0 a failed e-mail) is written even when 0; none stays NULL.
    bool HasSmsStatus = false;
    QString SMS_OVH_ID;
    QString NUM_TEL;
    QString SMS_TEXTE;
    QString SMS_UID;
    QString CODE_USER;

    // NOM_DOCUMENT, or the SMS text of an SMS when it is not blank.
    QString GetLibelle() const;
};

// The log of one pupil for one school year, newest first.
class TDocumentsEleve : public TDistributor
{
public:
    TDocumentsEleve(int eleveId, int anneeScolaire);
    // A staff member's entries (PERSONNEL_ID) instead of a pupil's.
    TDocumentsEleve(int personId, int anneeScolaire, bool personnel);
    TDocumentEleve *GetItem(int index) const { return static_cast<TDocumentEleve *>(Items[index]); }
    // The entry of that document model; null when none.
    TDocumentEleve *FindByModele(int modeleId) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // Changing or deleting entries needs the change right; recording a
    // document sent is the sending's own trace, whoever was allowed to send.
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return m_journal ? std::nullopt : std::optional<TDroitEcriture>(TDroitEcriture{});
    }

private:
    friend class TEleve;
    friend class TPersonnel;
    int m_eleveId;
    bool m_personnel = false;
    int m_annee;
    bool m_journal = false; // the list of TEleve::EnregistreDocument
};
