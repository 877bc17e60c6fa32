#include "absences/Class_Absences.h"

#include "core/base/DateRoutines.h"
#include "model/school/Class_Conge.h"
#include "model/student/Class_Eleve.h"

#include <QList>
#include <QPair>
#include <cmath>

// The four printed registers share one walk over the month; what sets them
// apart is a row of the table below, so a fix to the walk reaches them all.

namespace {

using TComptesRegistre = QList<QPair<QString, int>>;

// A closed day or half-day: cleared, or marked ("W", "C").
enum class TCongeSource {
    SansCours, // a holiday of the school, or a day outside the year
    Niveau,    // a holiday of the pupil's level
};

QString CodeRegistreGeneral(const QString &nom)
{
    if (nom == QLatin1String("M"))
        return QStringLiteral("M");
    if (nom == QLatin1String("O"))
        return QStringLiteral("O");
    return QStringLiteral("E");
}

QString CodeRegistrePrimaire(const QString &nom)
{
    if (nom == QLatin1String("M") || nom == QLatin1String("m"))
        return QStringLiteral("m");
    if (nom == QLatin1String("INDEF"))
        return QStringLiteral(" ");
    static const QStringList kGardes{QStringLiteral("O"), QStringLiteral("c"), QStringLiteral("d"),
                                     QStringLiteral("s"), QStringLiteral("e"), QStringLiteral("x")};
    if (kGardes.contains(nom))
        return nom;
    return QString(); // the code stays as it was
}

QString CodeRegistreVariante(const QString &nom)
{
    if (nom == QLatin1String("INDEF"))
        return QStringLiteral(" ");
    return CodeRegistreGeneral(nom);
}

qint64 NumeroJourRegistre(TDateTime date)
{
    return static_cast<qint64>(std::floor(date.Value()));
}

void AjouteCompteRegistre(TComptesRegistre &comptes, const QString &nom)
{
    for (auto &e : comptes)
        if (e.first == nom) {
            ++e.second;
            return;
        }
    comptes.append({nom, 1});
}

} // namespace

struct TAbsences::TVarianteRegistre
{
    // The defaults are the general register; each other row states only how it differs.
    // The count lists
    bool listesUneFois = false;     // built once, counts reset after each half-day
    bool oEnTete = true;            // "O" leads the list; else appended when first counted
    bool fondamentauxSeuls = false; // only the models flagged FLG_FONDAMENTAL start the list
    // What else counts
    bool compteRetards = false;   // late arrivals under "R", with the half-day's last arrival time
    bool compteIndefinis = false; // periods marked present without justification, under "INDEF"
    // The code of an entry reaching the threshold; a null text keeps the code
    QString (*code)(const QString &) = CodeRegistreGeneral;
    // "|" on days without rows too
    bool presentSansLignes = true;
    bool retardEnPresent = false; // an "R" code never remains
    // Weekends, holidays and Wednesday afternoons; an empty mark clears
    const char *marqueWeekend = "";
    TCongeSource conge = TCongeSource::SansCours;
    const char *marqueConge = "";
    bool mercrediSelonClasse = true; // the class's Wednesday lessons keep the afternoon
    const char *marqueMercredi = "";

    // A pupil's month in his class, the public registers' common path.
    void RemplitMoisClasse(TAbsences &absences, const TInfoRegistreClasse &classe, bool mercredi,
                           TDateTime first, TDateTime last, TDateTime now, TConges &conges,
                           TGrilleMoisAbsences &grille) const;

    static const TVarianteRegistre kGeneral, kParNiveau, kPrimaire, kVariante;
};

// The registers' differences, one row each.
const TAbsences::TVarianteRegistre TAbsences::TVarianteRegistre::kGeneral{};
// The older grid: lists kept from day to day, the level's holidays.
const TAbsences::TVarianteRegistre TAbsences::TVarianteRegistre::kParNiveau{.listesUneFois = true,
                                                                            .conge = TCongeSource::Niveau};
// The primary register: primary models first, "O" after them; "W" and "C".
const TAbsences::TVarianteRegistre TAbsences::TVarianteRegistre::kPrimaire{.oEnTete = false,
                                                                           .fondamentauxSeuls = true,
                                                                           .code = CodeRegistrePrimaire,
                                                                           .retardEnPresent = true,
                                                                           .marqueWeekend = "W",
                                                                           .marqueConge = "C",
                                                                           .mercrediSelonClasse = false,
                                                                           .marqueMercredi = "C"};
// The per-school variant: late arrivals and unmarked periods, "C" for closed.
const TAbsences::TVarianteRegistre TAbsences::TVarianteRegistre::kVariante{.oEnTete = false,
                                                                           .compteRetards = true,
                                                                           .compteIndefinis = true,
                                                                           .code = CodeRegistreVariante,
                                                                           .presentSansLignes = false,
                                                                           .marqueWeekend = "C",
                                                                           .marqueConge = "C",
                                                                           .mercrediSelonClasse = false,
                                                                           .marqueMercredi = "C"};

struct TAbsences::TCalendrierRegistre
{
    std::function<bool(TDateTime)> sansCours;
    std::function<bool(TDateTime)> congeNiveau;
    std::function<bool(TDateTime)> horsAnnee;
    std::function<bool()> coursMercrediPM;
    bool mercredi = false; // MERCRED_PM: no lessons on Wednesday afternoon
    TDateTime entree;      // 0: no bound
    TDateTime sortie;      // 0: still in the class

    static TCalendrierRegistre De(const TInfoRegistreClasse &classe, bool mercredi, TConges &conges,
                                  const std::function<bool(TDateTime)> &congeNiveau);
};

TAbsences::TCalendrierRegistre
TAbsences::TCalendrierRegistre::De(const TInfoRegistreClasse &classe, bool mercredi, TConges &conges,
                                   const std::function<bool(TDateTime)> &congeNiveau)
{
    TCalendrierRegistre c;
    c.sansCours = [&conges](TDateTime d) { return conges.IsJourNonScolaire(d); };
    // The level the pupil's register was made with; the school's own without one.
    c.congeNiveau =
        congeNiveau ? congeNiveau : [&conges](TDateTime d) { return conges.IsJourCongeNiveau(0, d); };
    c.horsAnnee = [&conges](TDateTime d) { return conges.IsHorsAnnee(d); };
    c.coursMercrediPM = [&conges, classe] {
        return conges.IsCoursMercrediPM(classe.CODE_IMPLANTATION, classe.CLASSE_CODE, classe.SOUS_CLASSE);
    };
    c.mercredi = mercredi;
    c.entree = classe.DATE_ENTREE;
    c.sortie = classe.DATE_SORTIE;
    return c;
}

void TAbsences::RemplitMoisRegistre(const TVarianteRegistre &v, const TCalendrierRegistre &cal,
                                    TDateTime first, TDateTime last, TDateTime now,
                                    TGrilleMoisAbsences &grille)
{
    const TReglesAbsences &r = m_regles;
    ExtendRange(first, last);
    grille = TGrilleMoisAbsences();

    auto listeDeDepart = [&]() -> TComptesRegistre {
        TComptesRegistre comptes;
        if (v.oEnTete)
            comptes.append({QStringLiteral("O"), 0});
        if (m_modeles)
            for (int i = 0; i < m_modeles->Count(); ++i) {
                const TModeleJustificatif *m = m_modeles->GetItem(i);
                if (m->Type < 2 && (!v.fondamentauxSeuls || m->Fondamental))
                    comptes.append({m->Code, 0});
            }
        return comptes;
    };
    const TComptesRegistre depart = listeDeDepart();
    TComptesRegistre matin = depart, apresMidi = depart;

    const qint64 fin = std::min(NumeroJourRegistre(last), NumeroJourRegistre(now));
    const qint64 entree = cal.entree.IsZero() ? 0 : NumeroJourRegistre(cal.entree);
    const qint64 sortie = cal.sortie.IsZero() ? 0 : NumeroJourRegistre(cal.sortie);
    std::optional<bool> coursMercredi; // asked once, on the first Wednesday
    for (qint64 n = NumeroJourRegistre(first); n <= fin; ++n) {
        const TDateTime d(static_cast<double>(n));
        const size_t j = static_cast<size_t>(d.Day());
        QString &codeAm = grille.CodeMatin[j], &codePm = grille.CodeApresMidi[j];
        QString &numAm = grille.NumeroMatin[j], &numPm = grille.NumeroApresMidi[j];

        if (!v.listesUneFois)
            matin = apresMidi = depart;
        int justifAm = 0, justifPm = 0;
        TDateTime retardAm, retardPm;
        const auto it = m_jours.find(n);
        const bool aDesLignes = it != m_jours.end();
        if (aDesLignes) {
            const TJourAbsence &jour = *it->second;
            for (int p = 1; p <= jour.Count(); ++p) {
                const THeureAbsence &h = *jour.GetItem(p);
                const bool estMatin = p < r.debutApresMidi;
                TComptesRegistre &comptes = estMatin ? matin : apresMidi;
                if (h.Type == kAbsent) {
                    if (!h.Justificatif || !h.Justificatif->IsValide()) {
                        AjouteCompteRegistre(comptes, QStringLiteral("O"));
                    } else if (h.Justificatif->Modele->Type < 2) {
                        AjouteCompteRegistre(comptes, h.Justificatif->Modele->Code);
                        int &numero = estMatin ? justifAm : justifPm;
                        if (numero == 0)
                            numero = h.Justificatif->Numero;
                    }
                } else if (h.Type == kRetard && v.compteRetards) {
                    AjouteCompteRegistre(comptes, QStringLiteral("R"));
                    (estMatin ? retardAm : retardPm) = h.HeureRetard;
                } else if (h.Type == kPresent && v.compteIndefinis && !h.Justificatif) {
                    AjouteCompteRegistre(comptes, QStringLiteral("INDEF"));
                }
            }
        }

        auto evalue = [&](TComptesRegistre &comptes, int seuil, int justif, TDateTime retard, QString &code,
                          QString &numero) {
            for (auto &[nom, compte] : comptes) {
                if (compte == 0)
                    continue;
                if (v.compteRetards && nom == QLatin1String("R")) {
                    code = QStringLiteral("R");
                    numero = FormatTimeShort(retard);
                    continue;
                }
                // A threshold of 0 must not turn a day without absence into one.
                if (compte < seuil)
                    continue;
                if (const QString c = v.code(nom); !c.isNull())
                    code = c;
                if (justif > 0 && nom != QLatin1String("O"))
                    numero = QString::number(justif);
            }
            if (code.isEmpty() && (aDesLignes || v.presentSansLignes)) {
                code = QStringLiteral("|");
                numero.clear();
            }
            if (v.retardEnPresent && code == QLatin1String("R")) {
                code = QStringLiteral("|");
                numero.clear();
            }
            if (v.listesUneFois)
                for (auto &e : comptes)
                    e.second = 0;
        };
        evalue(matin, r.seuilMatin, justifAm, retardAm, codeAm, numAm);
        evalue(apresMidi, r.seuilApresMidi, justifPm, retardPm, codePm, numPm);

        auto marque = [&](const QString &texte) { codeAm = numAm = codePm = numPm = texte; };
        const bool ferme = v.conge == TCongeSource::Niveau ? (cal.congeNiveau && cal.congeNiveau(d))
                                                           : (cal.sansCours && cal.sansCours(d));
        if (IsWeekend(d)) {
            marque(QString::fromLatin1(v.marqueWeekend));
        } else if (ferme) {
            marque(QString::fromLatin1(v.marqueConge));
        } else if (cal.mercredi && IsoDayOfWeek(d) == 3) {
            bool garde = false;
            if (v.mercrediSelonClasse) {
                if (!coursMercredi)
                    coursMercredi = cal.coursMercrediPM && cal.coursMercrediPM();
                garde = *coursMercredi;
            }
            if (!garde)
                codePm = numPm = QString::fromLatin1(v.marqueMercredi);
        }
        if ((entree != 0 && n < entree) || (sortie != 0 && n > sortie)) {
            codeAm = codePm = QStringLiteral("-");
            numAm.clear();
            numPm.clear();
        }
        if (cal.horsAnnee && cal.horsAnnee(d))
            marque(QString());
    }
}

// ---------------------------------------------------------------- the four registers

void TAbsences::TVarianteRegistre::RemplitMoisClasse(TAbsences &absences, const TInfoRegistreClasse &classe,
                                                     bool mercredi, TDateTime first, TDateTime last,
                                                     TDateTime now, TConges &conges,
                                                     TGrilleMoisAbsences &grille) const
{
    absences.RemplitMoisRegistre(
        *this, TCalendrierRegistre::De(classe, mercredi, conges, absences.m_regles.estConge), first, last,
        now, grille);
}

void TAbsences::FillRegisterMonth(const TInfoRegistreClasse &classe, bool mercredi, TDateTime first,
                                  TDateTime last, TDateTime now, TConges &conges, TGrilleMoisAbsences &grille)
{
    TVarianteRegistre::kGeneral.RemplitMoisClasse(*this, classe, mercredi, first, last, now, conges, grille);
}

void TAbsences::FillRegisterMonthByLevel(const TInfoRegistreClasse &classe, bool mercredi, TDateTime first,
                                         TDateTime last, TDateTime now, TConges &conges,
                                         TGrilleMoisAbsences &grille)
{
    TVarianteRegistre::kParNiveau.RemplitMoisClasse(*this, classe, mercredi, first, last, now, conges,
                                                    grille);
}

void TAbsences::FillPrimaryRegisterMonth(const TInfoRegistreClasse &classe, bool mercredi, TDateTime first,
                                         TDateTime last, TDateTime now, TConges &conges,
                                         TGrilleMoisAbsences &grille)
{
    TVarianteRegistre::kPrimaire.RemplitMoisClasse(*this, classe, mercredi, first, last, now, conges, grille);
}

void TAbsences::FillRegisterMonthVariant(const TInfoRegistreClasse &classe, bool mercredi, TDateTime first,
                                         TDateTime last, TDateTime now, TConges &conges,
                                         TGrilleMoisAbsences &grille)
{
    TVarianteRegistre::kVariante.RemplitMoisClasse(*this, classe, mercredi, first, last, now, conges, grille);
}

// The card register of the documents: the older grid's codes over any range,
// the level's holidays of the register, no class bounds.
void TAbsences::FillAbsenceCardMonth(bool mercredi, TGrilleMoisAbsences &grille, TDateTime from, TDateTime to,
                                     TDateTime limit)
{
    TCalendrierRegistre c;
    c.congeNiveau = m_regles.estConge;
    c.mercredi = mercredi;
    RemplitMoisRegistre(TVarianteRegistre::kParNiveau, c, from, to, limit, grille);
}
