#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TEcole;
class TEleve;
class TParent;
class TParentEleve;
class TParents;
class TParentsEleves;

// The parents' platform accesses of one school year, without a window: the
// lists the accesses window shows and the operations of its toolbar. Every
// operation saves its flags and new rows in one transaction, then pushes
// them to the platform; a refused push is undone in one transaction and the
// operation reports failure.

// Deletes the PARENT_ELEVE rows that repeat a (PARENT_ID, ELEVE_ID,
// FLG_RESP2) of a row with a higher PARENT_ELEVE_ID, in one transaction.
// Returns how many went.
int PurgeLiensParentsEnDouble();

// MakeUserCode of the names, made unique among every account's login and
// the year's teachers' logins (exactly, case-sensitively): the first clash
// appends "1", each further one turns every number n of the login into n + 1.
QString LoginParentUnique(TEcole &ecole, const QString &nom, const QString &prenom);

// A pupil without access (minors or adults list).
struct TLigneSansAcces
{
    TEleve *Eleve = nullptr;
    QString NomEleve;     // upper-cased last name, a space, first name
    QString Classe;       // TClasse::GetLibelle
    QString Implantation; // the class's site label, its code when blank
    QString NomParent;    // the first responsable of the address record
    QString PrenomParent;
};

// One active link of a pupil of the year, for the accesses trees.
struct TLigneAcces
{
    QString Classe; // TClasse::GetLibelle
    TEleve *Eleve = nullptr;
    QString NomEleve; // upper-cased last name, a space, first name
    TParent *Compte = nullptr;
    QString NomCompte; // NOM, a space, PRENOM
    bool Responsable2 = false;
};

// An active link of a pupil without an open study row.
struct TLigneSortie
{
    TParentEleve *Lien = nullptr;
    QString NomParent;
    QString PrenomParent;
    QString NomEleve; // empty when the pupil is in neither year
    QString Etat;     // "Radié" or "Année précédente"
};

class TAccesParents
{
public:
    // Purges the repeated links, then works on the year's collections.
    explicit TAccesParents(TEcole *ecole);
    ~TAccesParents();
    TAccesParents(const TAccesParents &) = delete;
    TAccesParents &operator=(const TAccesParents &) = delete;

    // The main window's year after 6039 (its collections with it).
    void SetEcole(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }
    TParents *Parents() const;
    TParentsEleves *Liens() const;

    // Asked once at showing; 0 when the platform cannot say. Clears the
    // blocked flag.
    int DemandeAnneePlateforme();
    int AnneePlateforme() const { return m_anneePlateforme; }
    bool DansAnneePlateforme() const;
    bool Bloque() const { return m_bloque; }
    bool EnvoiEchoue() const { return m_envoiEchoue; }
    int NbMajeurs() const { return m_nbMajeurs; }

    // The lists, sorted on their first column.
    QList<TLigneSansAcces> SansAcces(bool adultes) const;
    QList<TLigneAcces> Acces(bool adultesSeulement);
    // Reads a year object of ANNEE - 1 when a pupil is not in this one.
    QList<TLigneSortie> Sortis() const;

    // The guards of creation, removal and sibling management, with their
    // messages: the platform's year ("Vous êtes en dehors de l'année
    // scolaire en cours"), a blocked window (silent), duplicate open study
    // rows next year (the warning, then blocked). `creation` picks the
    // creation's wording of the last one.
    bool Autorise(bool creation);

    // A progress report of the creation: the pupil, the account, the row
    // (from 0) of how many; answers false when the user cancelled (the
    // creation goes on, unreported).
    using TProgression = std::function<bool(const TEleve *, const TParent *, int, int)>;

    // The accesses of these pupils (in this order): an existing
    // first-responsable link and its account are reactivated, otherwise an
    // account and a link are made. True when the platform took them; on a
    // refusal the changed flags are put back (an account active through
    // another link stays active) and the new rows stay, inactive.
    // Lettres() lists the accounts made or reactivated, each once.
    bool CreeAcces(const QList<TEleve *> &eleves, const TProgression &progression = {});
    const QList<TParent *> &Lettres() const { return m_lettres; }

    // Withdraws the access of these (pupil, account) rows: the pupil's link
    // to the account for a second responsable's account, else his
    // first-responsable link; an account stays active while one of its links
    // does. True when the platform took it; else every flag is put back.
    bool SupprimeAcces(const QList<QPair<TEleve *, TParent *>> &lignes);
    // The links of pupils who left: each link closed, its account too when
    // it has only that link; pushed. A refused push puts every flag back:
    // false then.
    bool SupprimeAccesSortis(const QList<TParentEleve *> &liens);
    // Asks the platform to reset each account's password; the stored
    // password does not change. True when every account was taken.
    bool ReinitialiseMotsDePasse(const QList<TParent *> &comptes);

private:
    bool Pousse();

    TEcole *m_ecole = nullptr;
    int m_anneePlateforme = 0;
    bool m_bloque = false;
    bool m_envoiEchoue = false;
    int m_nbMajeurs = 0;
    QList<TParent *> m_lettres;
};
