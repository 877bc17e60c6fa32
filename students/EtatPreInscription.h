#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TEcole;
class TEleve;
class TLecteurEid;
class TPagePreInscription;

// The operations of the pre-enrolment wizard's welcome page.
enum class TOperationPreInscription {
    Aucune,
    Ajout,            // a new pupil for next year
    AjoutEnCours,     // a new pupil for the current year
    Modification,
    Suppression,
    ChangementClasse,
    Cloture,
    Passage,
    Impression
};

// What the wizard's pages share; the wizard owns the year objects.
class TEtatPreInscription
{
public:
    TOperationPreInscription Operation = TOperationPreInscription::Aucune;
    TEcole *EcoleCourante = nullptr; // ANNEE
    TEcole *EcoleSuivante = nullptr; // ANNEE + 1
    TEcole *EcoleTravail = nullptr;  // the one the operation works in
    TEleve *Eleve = nullptr;         // the stored pupil changed, deleted or printed; null for a new one
    // The school's specialised-fundamental layout.
    bool Specialise = false;
    // An existing pupil confirmed as the same person; 0 none, -1 refused.
    int EleveReutiliseId = 0;
    QString MatriculeReutilise;
    // The national-number index, built on the first search.
    bool IndexNissConstruit = false;
    QStringList IndexNiss;
    QStringList IndexIds;
    // The last identity card read for the pupil and each responsable: the
    // twelve texts (surname, first names, nationality, national number,
    // place of birth, date of birth, gender, street and number, postal code,
    // municipality, end of validity, photo file).
    QStringList CartePupille;
    QStringList CarteResponsable1;
    QStringList CarteResponsable2;
    // The identity card reader; null: none on this workstation.
    TLecteurEid *Lecteur = nullptr;
    // Next on the identity page (a found pupil refused blocks it).
    std::function<void(bool actif)> ActiveSuivantIdentite;
    // Another data page of the wizard by its name (null when the wizard has
    // none): the identity page fills the responsables' pages.
    std::function<TPagePreInscription *(const QString &nom)> Page;
    // The pupil's name as typed on the identity page; empty (or unset) when
    // none, which lets the later pages be left without their questions.
    std::function<QString()> NomEleve;

    bool EstAjout() const
    {
        return Operation == TOperationPreInscription::Ajout || Operation == TOperationPreInscription::AjoutEnCours;
    }
};
