#pragma once

#include "platform/report/ReportTemplate.h"

#include <QString>
#include <QStringList>
#include <deque>

struct TDecEntreeModele;

// The report templates of the decision annexes and attestations, kept by
// name as the deliberation documents print them. No window: the holders only
// store and find; the layouts are given by the documents that print them.
class TModelesAnnexes
{
public:
    struct TModeleAnnexe
    {
        QString Groupe;
        TReportTemplate Modele; // Modele.name is the template's name
    };

    virtual ~TModelesAnnexes() = default;

    // The template of that name (the last one when several); null when none.
    const TReportTemplate *FindReport(const QString &nom) const;
    // Every template's name, in order (a name held twice comes twice).
    QStringList Noms() const;
    // The names of one group, in order.
    QStringList NomsDuGroupe(const QString &groupe) const;
    QStringList Groupes() const;
    int Count() const { return int(m_modeles.size()); }
    const TModeleAnnexe &Item(int index) const { return m_modeles[size_t(index)]; }

    // The layout of the template FindReport gives for that name (its name is
    // kept); false when the holder has none.
    bool SetModele(const QString &nom, const TReportTemplate &modele);

protected:
    void Ajoute(const QString &groupe, const QString &nom);
    // `nom` then its "bis" to "decies" variants.
    void AjouteAvecVariantes(const QString &groupe, const QString &nom);

private:
    TModeleAnnexe *Trouve(const QString &nom);

    // A deque: the pointers FindReport hands out stay valid as templates are added.
    std::deque<TModeleAnnexe> m_modeles;
};

// The annexes up to 2022, the year-end decision pages and the CEFA annexes.
class TFrmAnnexes : public TModelesAnnexes
{
public:
    static const QString GroupeArchives;
    static const QString GroupeDecisions;
    static const QString GroupeAOAAOBAOC;
    static const QString GroupeCefa;

    TFrmAnnexes();

    // The year-end decision page of a pupil; null when the holder has no
    // template of the chosen name (the pupil then gets no decision page).
    // `fase`: the school's number.
    const TReportTemplate *GetReportDecision(const TDecEntreeModele &entree, const QString &fase) const;
};

// The annexes from 2023.
class TFrmAnnexes2023 : public TModelesAnnexes
{
public:
    static const QString GroupeAnnexes;
    static const QString GroupeAOAAOBAOC;
    static const QString GroupeCefa;

    TFrmAnnexes2023();
};
