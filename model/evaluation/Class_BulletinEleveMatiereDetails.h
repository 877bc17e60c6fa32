#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QString>

class TBulletinEleveMatiere;
class TCommentaire;
class TCompetence;

// A predefined comment chosen for a subject line (BULLETIN_ELEVE_MATIERE_COMMENT);
// Id = COMMENTAIREID.
class TBulletinEleveMatiereCommentaire : public TBaseObject
{
public:
    TCommentaire *Commentaire = nullptr; // not owned; null when not in the year's list
};

// The comments chosen for one line (card, period, class subject).
class TBulletinEleveMatiereCommentaires : public TMasterDetail
{
public:
    explicit TBulletinEleveMatiereCommentaires(TBulletinEleveMatiere *ligne);

    TBulletinEleveMatiere *const Ligne; // not owned

    TBulletinEleveMatiereCommentaire *GetItem(int index) const
    {
        return static_cast<TBulletinEleveMatiereCommentaire *>(Items[index]);
    }
    // Null, and the item stays the caller's, when it has no comment.
    TBulletinEleveMatiereCommentaire *Ajoute(TBulletinEleveMatiereCommentaire *item);
    void Supprime(TBulletinEleveMatiereCommentaire *item);
    TBulletinEleveMatiereCommentaire *FindByCommentaire(const TCommentaire *commentaire) const;

    bool Save() override;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;

private:
    int m_lectureBulletin = -2;
};

// A competence evaluated in a subject line (BULLETIN_ELEVE_MATIERE_COMPET);
// Id = COMPETENCE_ID.
class TBulletinEleveMatiereCompetence : public TBaseObject
{
public:
    TCompetence *Competence = nullptr; // not owned; null when not in the catalogue
    QString EVALUATION;
};

class TBulletinEleveMatiereCompetences : public TMasterDetail
{
public:
    explicit TBulletinEleveMatiereCompetences(TBulletinEleveMatiere *ligne);

    TBulletinEleveMatiere *const Ligne; // not owned

    TBulletinEleveMatiereCompetence *GetItem(int index) const
    {
        return static_cast<TBulletinEleveMatiereCompetence *>(Items[index]);
    }
    // Null, and the item stays the caller's, when it has no competence.
    TBulletinEleveMatiereCompetence *Ajoute(TBulletinEleveMatiereCompetence *item);
    TBulletinEleveMatiereCompetence *FindByCompetence(const TCompetence *competence) const;
    TBulletinEleveMatiereCompetence *FindByCompetenceId(int competenceId) const;
    void SetEvaluation(TCompetence *competence, const QString &evaluation);
    void GetEvaluation(const TCompetence *competence, QString &texte) const;
    // "A" when acquired in any period of the card, else the latest evaluation.
    void GetEvaluationFinale(const TCompetence *competence, QString &texte) const;
    void GetEvaluationFinale(int competenceId, QString &texte) const;

    bool Save() override;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;

private:
    int m_lectureBulletin = -2;
};

// A module result of a class subject for the year (BULLETIN_ELEVE_MATIERE_MODUL);
// Id = BULLETIN_ELEV_MAT_MODUL_ID.
class TBulletinEleveMatiereModule : public TBaseObject
{
public:
    int MODULE_NUM = 0;
    TDateTime DATE_OBT; // 0: none (stored NULL)
    QString POURCENTAGE;
    QString TRAVAIL_JOURNALIER;
    TDateTime DATE_ENCODAGE; // 0: the server's date at the save; -1: none
    QString REMARQUES;
    int EVALUATION_EFFECTUEE = 0;
    int EVALUATION_TOTALE = 0;
    QString COTE_CHIFFRE;

    bool IsEchec() const;
    bool IsEchecTJ() const;
    void GetEvaluationsTexte(QString &texte) const;
};

// The module results of a subject; every period's line of the subject reads
// the same rows.
class TBulletinEleveMatiereModules : public TDistributor
{
public:
    explicit TBulletinEleveMatiereModules(TBulletinEleveMatiere *ligne);

    TBulletinEleveMatiere *const Ligne; // not owned

    TBulletinEleveMatiereModule *GetItem(int index) const
    {
        return static_cast<TBulletinEleveMatiereModule *>(Items[index]);
    }
    TBulletinEleveMatiereModule *GetByNum(int numero) const;
    TBulletinEleveMatiereModule *Add(TBulletinEleveMatiereModule *module);
    // Mean of the numeric results weighted by their module's PONDERATION;
    // results of a module without definition are left out. -1 when none.
    double GetMoyenne() const;
    void GetMoyenneTexte(QString &texte) const;

    bool Save() override;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;

private:
    int m_lectureBulletin = -2;
    TDateTime m_dateServeur;
};
