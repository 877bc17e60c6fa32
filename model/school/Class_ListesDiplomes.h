#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"
#include "model/school/Class_MdpDiplome.h"

#include <QList>
#include <QString>
#include <memory>

// A reference diploma (a row of LISTE_DIPLOMES_REFERENCE); Id is DIPLOME_ID.
class TDiplomeReferent : public TBaseObject
{
public:
    int DIPLOME_TYPE = 0; // 1 diploma, 2 certificate, 3 patent, 4 other
    QString LIBELLE;
    int PAYS_ID = 0;
};

// The reference diplomas, read only.
class TDiplomesReferents : public TDistributor
{
public:
    TDiplomesReferents();

    TDiplomeReferent *GetItem(int index) const { return static_cast<TDiplomeReferent *>(Items[index]); }
    TDiplomeReferent *FindById(int id) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int) override {}
};

// A variant of a reference diploma (a row of LISTE_DIPLOMES_VARIANTES); Id is
// DIPLOME_VARIANTE_ID. This is what a staff member's diploma names.
class TDiplomeVariant : public TBaseObject
{
public:
    QString CODE_VARIANTE;
    QString LIBELLE_VARIANTE;
    // Not owned; null when DIPLOME_REFERENCE_ID is not a reference diploma.
    TDiplomeReferent *DiplomeReference = nullptr;
    int VARIANTE_NUMERO = 0;
    TDateTime VARIANTE_DATE_DEBUT;
};

// The diploma variants, read only, over the reference diplomas they point to.
class TDiplomesVariants : public TDistributor
{
public:
    // `referents` is not owned and outlives the list.
    explicit TDiplomesVariants(const TDiplomesReferents *referents);

    TDiplomeVariant *GetItem(int index) const { return static_cast<TDiplomeVariant *>(Items[index]); }
    // The first in list order; null when none.
    TDiplomeVariant *FindById(int id) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int) override {}

private:
    const TDiplomesReferents *m_referents;
};

// A complementary diploma (a row of LISTE_DIPLOMES_COMPLEMENTAIRES).
class TDiplomeComplementaire : public TBaseObject
{
public:
    QString LIBELLE;
};

// The complementary diplomas, read only.
class TDiplomesComplementaires : public TDistributor
{
public:
    TDiplomesComplementaires();

    TDiplomeComplementaire *GetItem(int index) const { return static_cast<TDiplomeComplementaire *>(Items[index]); }
    // The first in list order; null when none.
    TDiplomeComplementaire *FindById(int id) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int) override {}
};

// One answer of a diploma search: a variant or a complementary diploma (the
// other is null), with the label it was found by.
struct TDiplomeTrouve
{
    QString Libelle;
    TDiplomeVariant *Variant = nullptr;                 // not owned
    TDiplomeComplementaire *Complementaire = nullptr;   // not owned
};

// The diploma reference lists of a school year: each list is read on its
// first use, then kept until the holder is freed.
class TListesDiplomes : public TReferencesDiplomes
{
public:
    TListesDiplomes();
    ~TListesDiplomes() override;
    TListesDiplomes(const TListesDiplomes &) = delete;
    TListesDiplomes &operator=(const TListesDiplomes &) = delete;

    TDiplomesReferents *GetDiplomesReferents();
    TDiplomesVariants *GetDiplomesVariants();
    TDiplomesComplementaires *GetDiplomesComplementaires();

    // Every variant and complementary diploma whose label contains the text,
    // both compared upper-cased and trimmed, sorted by label; a blank text
    // finds nothing.
    QList<TDiplomeTrouve> SearchDiplomes(const QString &texte);
    // The names the certificate screens use for the same operations.
    QList<TDiplomeTrouve> Rechercher(const QString &texte) { return SearchDiplomes(texte); }
    TDiplomesReferents *GetReferents() { return GetDiplomesReferents(); }
    TDiplomesVariants *GetVariants() { return GetDiplomesVariants(); }
    TDiplomesComplementaires *GetComplementaires() { return GetDiplomesComplementaires(); }

    TDiplomeVariant *FindDiplomeVariant(int id) override;
    TDiplomeComplementaire *FindDiplomeComplementaire(int id) override;
    int IdDiplomeVariant(const TDiplomeVariant &diplome) const override { return diplome.Id; }
    int IdDiplomeComplementaire(const TDiplomeComplementaire &diplome) const override { return diplome.Id; }

private:
    // The variants point into the referents: freed before them.
    std::unique_ptr<TDiplomesReferents> m_referents;
    std::unique_ptr<TDiplomesVariants> m_variants;
    std::unique_ptr<TDiplomesComplementaires> m_complementaires;
};
