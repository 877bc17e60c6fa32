#pragma once

#include "platform/report/ReportEngine.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// One prepared report of a composite print: a template and its records, one
// name=value variable list a record (a pupil). The template is laid out once
// per record, each record's pages after the previous one's, page numbers
// each record's own.
class TRapportComposite
{
public:
    // The template's load error, if any, stays with the report: preparing it
    // fails with that message.
    TRapportComposite(const QString &nom, const QString &titre, const QByteArray &modele);
    ~TRapportComposite();
    TRapportComposite(const TRapportComposite &) = delete;
    TRapportComposite &operator=(const TRapportComposite &) = delete;

    const QString &Nom() const { return m_nom; }
    const QString &Titre() const { return m_titre; }
    const QByteArray &Modele() const { return m_modele; }
    // The records belong to another report (a later page of a split card).
    bool PartageVariables = false;

    TReport &Report();
    TReportUserDataset &Dataset() { return *m_dataset; }

    void AjouteEnregistrement(std::shared_ptr<QStringList> variables);
    int Count() const { return int(m_enregistrements.size()); }
    const QStringList &Enregistrement(int index) const { return *m_enregistrements.at(index); }
    std::shared_ptr<QStringList> EnregistrementPartage(int index) const { return m_enregistrements.at(index); }

    // The engine's hooks: names beginning with "My", "MYEVAL", "PAGE#" and
    // "TOTALPAGES" are the engine's; any other name is the current record's
    // variable (empty when the record has none). The signatures come from
    // the parameters' picture when SIGNATU_ON is set, the logo from the
    // parameters' one: pictures from memory, never from a file.
    bool CheckEOF() const;
    void GetValue(const QString &nom, TReportValue &valeur) const;
    void EnterRect(TReportView &vue) const;

private:
    class TReportEnregistrements;
    QString m_nom;
    QString m_titre;
    QByteArray m_modele;
    std::unique_ptr<TReportEnregistrements> m_report;
    TReportUserDataset *m_dataset = nullptr;
    QList<std::shared_ptr<QStringList>> m_enregistrements;
};

// The prepared reports of one print run, in order of creation (what the
// preview window holds): records of one name form one report, which keeps
// its first template.
class TCompositionBulletins
{
public:
    TCompositionBulletins();
    ~TCompositionBulletins();

    void InitPages();
    // Appends the variables as the next record of the report of that name
    // (the last one of that name), created with `modele` when there is none;
    // the template of an existing report is not read. Returns the report.
    TRapportComposite *AddReport(const QString &nom, const QString &titre, std::shared_ptr<QStringList> variables,
                                 bool partageVariables, const QByteArray &modele);
    void LibererPages();

    const std::vector<std::unique_ptr<TRapportComposite>> &Rapports() const { return m_rapports; }
    TRapportComposite *Rapport(const QString &nom) const;
    bool IsEmpty() const { return m_rapports.empty(); }

    // The composite to prepare and show: every report, in order of its first
    // record. Rebuilt at each call; it points at the reports held here.
    TCompositeReport &Composite();

private:
    std::vector<std::unique_ptr<TRapportComposite>> m_rapports;
    std::unique_ptr<TCompositeReport> m_composite;
};
