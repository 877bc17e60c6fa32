#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QString>

// The pupil's one-row records that the enrolment fills: the way of coming to
// school, health and image rights. Each table holds at most one row per
// pupil, keyed by ELEVE_ID: an item's Id is the pupil's, no counter is drawn.

// The way of coming to school (TRANSPORT_ELEVE).
class TTransportEleve : public TBaseObject
{
public:
    enum Mode { Aucun = 0, Pied = 1, Voiture = 2, Car = 3, Multi = 4 };

    int ELEVE_ID = 0;
    int FLG_PIED = 0;
    int FLG_VOITURE = 0;
    int FLG_CAR = 0;
    int FLG_MULTI = 0;
    // [0] arrival (the _ALLER columns), [1] departure (_RETOUR), Monday to
    // Friday; 0 none, 1 on foot, 2 by car, 3 by coach.
    int Jours[2][5] = {};
    QString REMARQUES;

    // One way only: the three other flags and the ten day cells are cleared,
    // so that a pupil leaving the mixed way keeps no stale day.
    void SetMode(int mode);
    int GetMode() const;
};

// The pupil's transport row, read at creation.
class TTransportsEleve : public TMasterDetail
{
public:
    explicit TTransportsEleve(int eleveId);
    TTransportEleve *GetItem(int index) const { return static_cast<TTransportEleve *>(Items[index]); }
    // The pupil's row; null when none.
    TTransportEleve *GetTransport() const { return Count() > 0 ? GetItem(0) : nullptr; }
    // A new item for the pupil, not yet in the list (Add puts it there).
    TTransportEleve *Nouveau() const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;

private:
    int m_eleveId;
};

// The pupil's health (SANTE_ELEVE).
class TSanteDetail : public TBaseObject
{
public:
    int ELEVE_ID = 0;
    QString MEDECIN_NOM;
    QString MEDECIN_TEL;
    QString MEDECIN_ADRESSE;
    QString MEDECIN_CP;
    QString MEDECIN_LOCALITE;
    int TYPE_ETAT_SANTE = 0;
    int FLG_HOMEOPATHIE = 0;
    QString GROUPE_SANGUIN;
    int POIDS = 0;
    int TAILLE = 0;
    QString POINTURE;
    int FLG_ALLERGIE = 0;
    QString ALLERGIE_DESCRIPTION;
    QString ALLERGIE_PRECAUTION;
    int FLG_MALADIE_CHRONIQUE = 0;
    QString MALADIE_CHRONIQUE_DESCRIPTION;
    int FLG_MALADIE_GRAVE = 0;
    QString MALADIE_GRAVE_DESCRIPTION;
    int FLG_TETANOS = 0;
    TDateTime TETANOS_DATE_PREMIER_INJECTION; // 0 when none
    TDateTime TETANOS_DATE_DERNIER_RAPPEL;
    int FLG_DALTONIEN = 0;
};

class TSanteEleve : public TMasterDetail
{
public:
    explicit TSanteEleve(int eleveId);
    TSanteDetail *GetItem(int index) const { return static_cast<TSanteDetail *>(Items[index]); }
    // The pupil's row, added to the list (as new) when there is none.
    TSanteDetail *GetDetail();

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;

private:
    int m_eleveId;
};

// The pupil's image rights (DROIT_IMAGE_ELEVE): 1 yes, 2 no, 0 unanswered.
class TDroitImageDetail : public TBaseObject
{
public:
    int ELEVE_ID = 0;
    int FLG_PRISE_PHOTO_INDIVIDUELLE = 0;
    int FLG_PRISE_PHOTO_GROUPE = 0;
    int FLG_PUBLICATION_PHOTO_INTERNET = 0;
    int FLG_PUBLICATION_PHOTO_PAPIER = 0;
    int FLG_USAGE_PO = 0;
    int FLG_PRISE_PHOTO_PRESSE = 0;
};

class TDroitImageEleve : public TMasterDetail
{
public:
    explicit TDroitImageEleve(int eleveId);
    TDroitImageDetail *GetItem(int index) const { return static_cast<TDroitImageDetail *>(Items[index]); }
    // The pupil's row, added to the list (as new) when there is none.
    TDroitImageDetail *GetDetail();

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;

private:
    int m_eleveId;
};
