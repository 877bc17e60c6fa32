#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

// A pupil's discipline file of one school year as the printed register reads
// it: the facts, newest first, each with its sanctions.

// A sanction of a fact (SANCTION_DISCIPLINE).
class TSanction : public TBaseObject
{
public:
    QString Libelle; // the sanction type's label
    QString Lieu;
    QString Travail;
    bool Realise = false;
    TDateTime DateCourrier;
    int NiveauReport = 0; // postponements (AGRAV_LVL)
};

// A fact (FAIT_DISCIPLINE).
class TFaitDiscipline : public TBaseObject
{
public:
    TFaitDiscipline();
    ~TFaitDiscipline() override;
    TFaitDiscipline(const TFaitDiscipline &) = delete;
    TFaitDiscipline &operator=(const TFaitDiscipline &) = delete;

    int EleveID = 0;
    TDateTime DateFait;
    TDateTime HeureFait;
    TDateTime ValidProvi; // 0: not validated by the head
    int ProfID = 0;
    QString NomProfesseur;
    QString Local;
    QString Document;
    QString NumDocument;
    QString Cours;
    QString TravailPropose;
    QString SanctionProposee;
    int TypeFait = 0;
    int TypeRapport = 0;
    int IdLmv = 0;
    QString CodeUser;
    // The earlier one-line columns stand in for a blank summary or detail.
    QString ResumeDefaut;
    QString DetailDefaut;
    QString Resume;
    QString Detail;

    QString GetResume() const;
    QString GetDetail() const;
    // The fact's sanction, the one most postponed; null when none. The
    // sanctions are read on first use.
    TSanction *GetSanction();
    int NbSanctions();

private:
    void ChargeSanctions();
    std::optional<std::vector<std::unique_ptr<TSanction>>> m_sanctions;
};

// The facts of one pupil between two days, newest first (equal days by time,
// then by identifier, so that both servers give one order).
class TRegistreDiscipline
{
public:
    TRegistreDiscipline(int eleveId, TDateTime premierJour, TDateTime dernierJour);
    ~TRegistreDiscipline();
    TRegistreDiscipline(const TRegistreDiscipline &) = delete;
    TRegistreDiscipline &operator=(const TRegistreDiscipline &) = delete;

    int EleveID() const { return m_eleveId; }
    int Count() const { return static_cast<int>(m_faits.size()); }
    TFaitDiscipline *GetItem(int index) const { return m_faits.at(static_cast<size_t>(index)).get(); }

private:
    int m_eleveId;
    std::vector<std::unique_ptr<TFaitDiscipline>> m_faits;
};
