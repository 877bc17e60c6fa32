#pragma once

#include "core/TBaseClasse.h"

#include <QString>

// The fields shared by the items of both competence catalogues.
class TCompetenceCommune : public TBaseObject
{
public:
    QString Famille;
    QString Numero;
    QString Libelle;
    int ParentId = 0;   // the heading the competence belongs to; 0 for none
    bool Titre = false; // the item is a heading
};

class TCompetence : public TCompetenceCommune
{
};

class TCompetencePIA : public TCompetenceCommune
{
};

// A catalogue of competences; the two catalogues differ only by their table.
class TCatalogueCompetences : public TDistributor
{
protected:
    struct Table
    {
        const char *select;
        const char *key;
        const char *counter;
        const char *labelColumn;
        bool dotInLibelle; // LIBELLE holds "." while the label lives elsewhere
    };
    explicit TCatalogueCompetences(const Table &table) : m_table(table) {}
    virtual TCompetenceCommune *NewItem() const = 0;
    TCompetenceCommune *FindCommune(int id) const;

    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // The report cards' settings.
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Bulletins};
    }

private:
    Table m_table;
};

// The school's competence catalogue.
class TCompetences : public TCatalogueCompetences
{
public:
    TCompetences();
    TCompetence *GetItem(int index) const { return static_cast<TCompetence *>(Items[index]); }
    TCompetence *FindById(int id) const { return static_cast<TCompetence *>(FindCommune(id)); }

protected:
    TCompetenceCommune *NewItem() const override { return new TCompetence; }
};

// The catalogue of the competences of individual learning plans.
class TCompetencesPIA : public TCatalogueCompetences
{
public:
    TCompetencesPIA();
    TCompetencePIA *GetItem(int index) const { return static_cast<TCompetencePIA *>(Items[index]); }
    TCompetencePIA *FindById(int id) const { return static_cast<TCompetencePIA *>(FindCommune(id)); }

protected:
    TCompetenceCommune *NewItem() const override { return new TCompetencePIA; }
};
