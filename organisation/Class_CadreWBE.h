#pragma once

#include "core/TBaseClasse.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

// The network's (WBE) reference lists: official courses, grouped basic
// options, the reference frame, staff functions, course-function links, the
// network's schools and the study options. The program never changes them:
// they come from the lists the organising body publishes (see
// organisation/ImportReferencesWBE.h). Every collection loads in key order,
// so that both databases list the rows alike.

// An official course (a row of PR_MATIERE).
class TPrMatiere : public TBaseObject
{
public:
    int CODE_MATIERE_OFFICIEL = 0; // stored as text, read as a number
    QString LIBELLE_OFFICIEL;
    QString LIBELLE_COURT;
    bool FLG_LANGUE_MODERNE = false;
    bool FLG_COURS_PHILOSOPHIQUE = false;
    bool FLG_LABORATOIRE = false;
    bool FLG_COURS_PERSO = false;
};

// A grouped basic option (a row of PR_MATIERE_OBG_OPTION).
class TObg : public TBaseObject
{
public:
    int CODE_OBG_OFFICIEL = 0;
    QString LIBELLE;
};

// An official staff function (a row of LISTE_FONCTIONS).
class TFonction : public TBaseObject
{
public:
    QString LIBELLE_OFFICIEL;
    QString CODE_RTF;
    QString CODE_FONCTION;
};

// A link between an official course and a function.
class TAccrocheCoursFonction : public TBaseObject
{
public:
    int FONCTION_ID = 0;
    int MATIERE_ID = 0; // a PR_MATIERE_ID
};

class TCadreWBE;

// A row of the reference frame: which official course belongs to which year
// of study and option.
class TMatiereCadre : public TBaseObject
{
public:
    TCadreWBE *Owner = nullptr;
    int PR_MATIERE_ID = 0;
    int PR_MATIERE_OBG_OPTION_ID = 0; // 0 when null
    QString CODE_ANFOFI;              // a year-of-study code, such as "1 D1 1C"
    int PR_ANFOFI_NIVEAU = 0;
    int PR_MATIERE_CADRE_ID1 = 0; // 1: common core
    int PR_MATIERE_CADRE_ID2 = 0;
    int PR_MATIERE_CADRE_ID3 = 0;

    // The row's official course; the blank course when it is not listed.
    TPrMatiere *GetPrMatiere() const;
};

// A school of the network (a row of LISTE_ECOLE_WBE).
class TEcoleWBE : public TBaseObject
{
public:
    int NUMERO_FASE = 0;
    QString NOM_ECOLE;
    int ZONE = 0;
};

// A study option (a row of LISTE_OPTION).
class TOption : public TBaseObject
{
public:
    QString CODE_ETUDE;
    QString NUM_OPTION;
    QString LIBELLE;
};

using TFonctionLines = QList<QPair<QString, TFonction *>>;
using TOptionLines = QList<QPair<QString, TOption *>>;

// The blank function and course (Id -1, empty texts, zero code): what the
// lookups that never give nothing return for an unknown id. They live as
// long as the program; never change them.
TFonction *BlankFonction();
TPrMatiere *BlankPrMatiere();

class TPrMatieres : public TDistributor
{
public:
    TPrMatieres();
    TPrMatiere *GetItem(int index) const { return static_cast<TPrMatiere *>(Items[index]); }
    TPrMatiere *FindById(int id) const;     // null when absent
    TPrMatiere *FindByCode(int code) const; // the first with that official code; null when absent

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int) override {}

private:
    // Positions by id and by code: the book looks a course up for each of
    // its rows, in a list of thousands.
    void Indexe() const;
    mutable QHash<int, int> m_parId;
    mutable QHash<int, int> m_parCode;
    mutable int m_indexes = -1; // the count indexed; -1 for none
};

class TAllObg : public TDistributor
{
public:
    TAllObg();
    TObg *GetItem(int index) const { return static_cast<TObg *>(Items[index]); }
    TObg *FindById(int id) const; // null when absent

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int) override {}
};

// Only the functions of teaching type 11 (secondary).
class TAllFonctions : public TDistributor
{
public:
    TAllFonctions();
    TFonction *GetItem(int index) const { return static_cast<TFonction *>(Items[index]); }
    TFonction *FindById(int id) const; // the blank function when absent, never null

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int) override {}

private:
    void Indexe() const;
    mutable QHash<int, int> m_parId;
    mutable int m_indexes = -1;
};

class TAllAccrochesCoursFonctions : public TDistributor
{
public:
    TAllAccrochesCoursFonctions();
    TAccrocheCoursFonction *GetItem(int index) const
    {
        return static_cast<TAccrocheCoursFonction *>(Items[index]);
    }

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int) override {}
};

// The reference frame, and the one object through which the attribution book
// reaches the other four lists (created before the frame rows, freed after).
class TCadreWBE : public TDistributor
{
public:
    TCadreWBE();
    ~TCadreWBE() override;

    TMatiereCadre *GetItem(int index) const { return static_cast<TMatiereCadre *>(Items[index]); }

    TAllObg *AllObg() const { return m_obg; }
    TPrMatieres *PrMatieres() const { return m_matieres; }
    TAllFonctions *AllFonctions() const { return m_fonctions; }
    TAllAccrochesCoursFonctions *Accroches() const { return m_accroches; }

    // The official courses offered to a grid of that class code and OBG code,
    // in first-appearance order (the caller sorts for display); none for OBG
    // code 0. Returns their number.
    int GetCoursGrille(const QString &codeClasse, int codeObg, QList<TPrMatiere *> &cours) const;
    // Every official course in load order; returns the count.
    int GetAllCours(QList<TPrMatiere *> &cours) const;
    // Every function's official label with the function; returns the count.
    int FillFonctions(TFonctionLines &lignes) const;
    // The functions linked to that official course, in link order, skipping
    // links to functions not listed; none for course 0. Returns the count.
    int FillFonctionsCours(int prMatiereId, TFonctionLines &lignes) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int) override {}

private:
    TAllObg *m_obg = nullptr;
    TPrMatieres *m_matieres = nullptr;
    TAllFonctions *m_fonctions = nullptr;
    TAllAccrochesCoursFonctions *m_accroches = nullptr;
};

class TEcolesWBE : public TDistributor
{
public:
    TEcolesWBE();
    TEcoleWBE *GetItem(int index) const { return static_cast<TEcoleWBE *>(Items[index]); }
    // The first school with that FASE number when the trimmed text is a
    // non-zero number written in digits only; null otherwise.
    TEcoleWBE *FindByFase(const QString &fase) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int) override {}
};

class TListeOption : public TDistributor
{
public:
    TListeOption();
    TOption *GetItem(int index) const { return static_cast<TOption *>(Items[index]); }
    // Clears the list, then adds, in load order, the label of every option
    // whose first ten characters of CODE_ETUDE equal the code; returns the
    // count.
    int FillByCodeEtude(const QString &codeEtude, TOptionLines &lignes) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int) override {}
};
