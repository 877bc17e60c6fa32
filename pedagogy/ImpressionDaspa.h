#pragma once

// The DASPA report card's printed sheets as data (what the report engine
// prints): the information sheet, the competences of a DASPA period, the
// period complement and the last page, for one or many pupils.

#include <QList>
#include <QPair>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>
#include <QTypeInfo>
#include <algorithm>
#include <functional>
#include <optional>

class TEcole;
class TEleve;

namespace ImpressionDaspa {

// What an offer prints.
enum class TFeuilles { Toutes, CompetencesEtComplement, InfosEtDernierePage };

struct TChoixImpression
{
    int PeriodeDaspa = 0;    // 1-6; 0: found per pupil from the school period
    int PeriodeScolaire = 0; // 1-3 with PeriodeDaspa 0
    TFeuilles Feuilles = TFeuilles::Toutes;
};

constexpr int kNombreOffres = 16;
// The sixteen report names in offer order; `libelleAnnee` is the displayed
// year's label.
QStringList NomsRapports(const QString &libelleAnnee);
// The choice behind offer `index` (0-15); nullopt out of range.
std::optional<TChoixImpression> ChoixImpression(int index);

// The templates.
inline const QString kModeleInfos = QStringLiteral("BulletinInfosGenerales");
inline const QString kModeleCompetences = QStringLiteral("BulletinDASPA");
inline const QString kModeleComplement = QStringLiteral("BulletinComplementPeriode");
inline const QString kModeleDernierePage = QStringLiteral("BulletinDernierePage");

// A record's Name=Value variables in the order set: a few in one list, more
// in further blocks of a few. One list of a sheet's hundred values took,
// sheet after sheet, the allocator's slow path for large blocks.
class TValeursFeuille
{
public:
    void Pose(const QString &nom, const QString &valeur)
    {
        if (m_suite.isEmpty() && m_premier.size() < kParBloc) {
            m_premier.append({nom, valeur});
            return;
        }
        if (m_suite.isEmpty() || m_suite.constLast().size() == kParBloc) {
            m_suite.emplaceBack();
            m_suite.last().reserve(kParBloc);
        }
        m_suite.last().append({nom, valeur});
    }
    // Room for `n` values in the first block (at most a block).
    void Reserve(qsizetype n) { m_premier.reserve(std::min(n, kParBloc)); }
    // The first value of that name; empty when none.
    QString Valeur(const QString &nom) const;
    // `f(nom, valeur)` for each value in order.
    template <class F> void PourChaque(F &&f) const
    {
        for (const auto &v : m_premier)
            f(v.first, v.second);
        for (const auto &bloc : m_suite)
            for (const auto &v : bloc)
                f(v.first, v.second);
    }

private:
    static constexpr qsizetype kParBloc = 16;
    QList<QPair<QString, QString>> m_premier;
    QList<QList<QPair<QString, QString>>> m_suite;
};

// A record of a sheet: its caption, its Name=Value variables and its detail
// records. Copies share one record until written: a competence row or a
// blank row is the same record on many pupils' sheets.
class TLigneFeuille
{
public:
    TLigneFeuille();
    explicit TLigneFeuille(const QString &titre);

    const QString &Titre() const { return d->Titre; }
    const TValeursFeuille &Valeurs() const { return d->Valeurs; }
    const QList<TLigneFeuille> &Details() const { return d->Details; }
    QList<TLigneFeuille> &Details() { return d->Details; }
    QString Valeur(const QString &nom) const { return d->Valeurs.Valeur(nom); }
    void Pose(const QString &nom, const QString &valeur) { d->Valeurs.Pose(nom, valeur); }
    // Room for `n` values.
    void Reserve(qsizetype n) { d->Valeurs.Reserve(n); }

private:
    struct TDonnees : QSharedData
    {
        QString Titre;
        TValeursFeuille Valeurs;
        QList<TLigneFeuille> Details;
    };
    QSharedDataPointer<TDonnees> d;
};

// One sheet: its template, its number in the composite, the report-wide
// variables and the master records.
struct TFeuilleDaspa
{
    QString Modele;
    int Numero = 0;
    QList<QPair<QString, QString>> Variables;
    QList<TLigneFeuille> Lignes;
    QString Variable(const QString &nom) const;
};

} // namespace ImpressionDaspa

// Lists of records and sheets grow by moving their bytes.
Q_DECLARE_TYPEINFO(ImpressionDaspa::TValeursFeuille, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(ImpressionDaspa::TLigneFeuille, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(ImpressionDaspa::TFeuilleDaspa, Q_RELOCATABLE_TYPE);

namespace ImpressionDaspa {

// Sheet numbers of the pupil at `position` (from 1 in the list printed):
// information p, competences
// p + pas, complement p + 2 pas, last page p + 3 pas; `pas` is 1000, or the
// next thousand above the number of pupils so that numbers never collide.
int PasNumeros(int nombreEleves);

// Competence sheet rows of a subject are padded to this many.
constexpr int kLignesCompetences = 14;

// "1" when `niveau` equals `valeur`, else "0".
QString Drapeau(int niveau, int valeur);
// The nine absence flags (AJM10 ... RETP5) for those counts, on the card
// window's boundaries (BulletinDaspa::DrapeauxAbsences, DrapeauxRetards).
QList<QPair<QString, QString>> DrapeauxAbsences(int absJustifiees, int absNonJustifiees, int retards);
// The sex as the information sheet prints it: "Garçon", "Fille", or empty
// when not recorded.
QString LibelleSexe(const QString &sexeType);

// The sheets of a pupil; none when not built. The competence sheet first
// gives a pupil without report card his card; it, the complement and the
// last page need the report-card period behind the DASPA period
// (BulletinDaspa::GetReportCardPeriod).
std::optional<TFeuilleDaspa> BuildInfoSheet(TEcole &ecole, TEleve *eleve, int position, int pas = 1000);
std::optional<TFeuilleDaspa> BuildCompetenceSheet(TEcole &ecole, TEleve *eleve, int periodeDaspa,
                                                  int position, int pas = 1000);
std::optional<TFeuilleDaspa> BuildPeriodSheet(TEcole &ecole, TEleve *eleve, int periodeDaspa, int position,
                                              int pas = 1000);
std::optional<TFeuilleDaspa> BuildLastPage(TEcole &ecole, TEleve *eleve, int periodeDaspa, int position,
                                           int pas = 1000);

// The sheets of offer `index` for the pupils, in print order. With several
// pupils `progression` is told (position, last position, display name)
// before each; what was read of pupils other than `eleveAffiche` (DASPA card,
// report card, results, absences) is released. The DASPA cards, results,
// report cards and absences of many pupils are read together.
QList<TFeuilleDaspa> FeuillesEleves(TEcole &ecole, int index, const QList<TEleve *> &eleves,
                                    const TEleve *eleveAffiche,
                                    const std::function<void(int, int, const QString &)> &progression = {});

} // namespace ImpressionDaspa
