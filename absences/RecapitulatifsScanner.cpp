/*
 * Works out which pupils are expected, seen or entered, and turns pupil lists into the nodes and
 * variables that letters and lists are printed from. Pupils come from the school's classes or from
 * identifiers resolved with GetEleveById, so the lists hold pointers to the school's own pupils
 * and nothing here deletes them. The lunch functions read each pupil's absence register through
 * GetAbsences and call ReleaseAbsences once the answer has been copied out. RecapPeriode and
 * RecapJoursMidi leave that release to their callers. Dates are cut to whole days before they are
 * compared or looked up.
 */
#include "absences/RecapitulatifsScanner.h"

#include "absences/Class_Absences.h"
#include "absences/Class_AbsencesMidi.h"
#include "absences/Class_EntreeSortie.h"
#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QSet>

namespace {

// The year's pupils who have not left, class by class in the year's order.
QList<TEleve *> RecapElevesPresents(TEcole &ecole)
{
    QList<TEleve *> eleves;
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        TClasse *classe = ecole.GetClasse(c);
        for (int i = 0; i < classe->NbEleves(); ++i) {
            TEleve *e = classe->GetEleve(i);
            if (e && !e->FlgSortie)
                eleves << e;
        }
    }
    return eleves;
}

// The pointer leads into the pupil's register, so callers take what they need from it before
// ReleaseAbsences. Null means no register, no such day or no such period, without telling which.
const THeureAbsence *RecapPeriode(TEleve &eleve, TDateTime jour, int periode)
{
    TAbsences *absences = eleve.GetAbsences();
    if (!absences)
        return nullptr;
    TJourAbsence *day = absences->GetDay(jour);
    return day ? day->GetItem(periode) : nullptr;
}

// A pupil without a class gives an empty label, which ListeParClasse then uses as the title of his
// node.
QString RecapClasse(const TEleve &eleve)
{
    return eleve.Classe ? eleve.Classe->GetLibelle() : QString();
}

// The lunch days of the range that count for the pupil.
QList<TDateTime> RecapJoursMidi(TEleve &eleve, TDateTime debut, TDateTime fin, TDateTime aujourdhui,
                                bool assistant)
{
    QList<TDateTime> jours;
    // The earlier of the two dates closes the range, so days to come do not count: from the 3rd to
    // the 7th, asked on the 5th, gives the 3rd, 4th and 5th. A start after that last day gives an
    // empty list.
    const TDateTime dernier = std::min(DateOnly(fin), DateOnly(aujourdhui));
    // The register is touched for the wizard alone; otherwise the pointer stays null and the
    // caller has nothing to release.
    TAbsences *absences = assistant ? eleve.GetAbsences() : nullptr;
    // Extended once for the whole range before IsMidiTraite is asked day by day; the test keeps an
    // inverted range from being requested.
    if (absences && DateOnly(debut) <= dernier)
        absences->ExtendRange(DateOnly(debut), dernier);
    // Steps one calendar day at a time. IsMidiTraite is the sole filter, and a pupil without a
    // register keeps all the days.
    for (TDateTime d = DateOnly(debut); d <= dernier; d = d + 1)
        if (!assistant || !absences || !absences->IsMidiTraite(d))
            jours << d;
    return jours;
}

} // namespace

// The permission flag matters for kind 2 alone: (2, true) gives false, (2, false) gives true, and
// (0, true) still gives true.
bool IsAttenduMidi(int typeSortieAuto, bool permissionSansJour)
{
    if (typeSortieAuto == 1)
        return false;
    return typeSortieAuto != 2 || !permissionSansJour;
}

// Filters in two passes: first by exit permission, from two reads held in memory, then by the
// justifications of the day. The absences are preloaded between the passes, so only for the pupils
// the first one kept.
QList<TEleve *> ElevesAttendusMidi(TEcole &ecole, TDateTime date)
{
    const TDateTime jour = DateOnly(date);
    // Two reads for the whole school instead of two a pupil.
    std::map<int, int> kinds;
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, TYPE_SORTIE_AUTO FROM INFO_ELEVE"));
        for (q.Open(); !q.Eof(); q.Next()) {
            bool ok = false;
            // Read as text so that blank or odd contents can be told from a number: " 2 " gives 2,
            // while an empty value, "abc" or "7" falls back to 0, which means expected.
            const int kind = q.Fields(1).AsString().trimmed().toInt(&ok);
            kinds[q.Fields(0).AsInteger()] = ok && kind >= 0 && kind <= 2 ? kind : 0;
        }
    }
    // A set, since a pupil may hold several such permissions and one is enough.
    QSet<int> sansJour;
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT S.ELEVE_ID FROM SORTIE_ELEVE S JOIN TYPE_SORTIE T ON "
                                   "T.TYPE_SORTIE_ID = S.TYPE_SORTIE_ID WHERE T.TYPE_SORTIE = 1"));
        for (q.Open(); !q.Eof(); q.Next())
            sansJour.insert(q.Fields(0).AsInteger());
    }
    QList<TEleve *> attendus;
    for (TEleve *e : RecapElevesPresents(ecole)) {
        const auto kind = kinds.find(e->ELEVE_ID);
        // A pupil with no INFO_ELEVE row is treated as kind 0, hence expected.
        if (IsAttenduMidi(kind == kinds.end() ? 0 : kind->second, sansJour.contains(e->ELEVE_ID)))
            attendus << e;
    }
    // One read for the day's rows of every pupil instead of one a pupil.
    PrechargeAbsences(attendus, jour, jour);
    QList<TEleve *> restants;
    for (TEleve *e : attendus) {
        const THeureAbsence *p5 = RecapPeriode(*e, jour, 5);
        const THeureAbsence *p6 = RecapPeriode(*e, jour, 6);
        // Both periods are needed: a pupil justified for period 5 but not for period 6 stays in
        // the list. The result is a plain bool so that it outlives the release on the next line.
        const bool justifie = p5 && p5->Justificatif && p6 && p6->Justificatif;
        e->ReleaseAbsences();
        if (!justifie)
            restants << e;
    }
    return restants;
}

// One of the two periods is enough here, unlike ElevesAttendusMidi, and the model must be the
// lunch one. The loop runs to its end without an early return, so the release below is reached in
// both cases.
bool EstPointeMidi(TEleve &eleve, TDateTime jour)
{
    bool pointe = false;
    for (int periode : {5, 6}) {
        const THeureAbsence *h = RecapPeriode(eleve, DateOnly(jour), periode);
        if (h && h->Justificatif && h->Justificatif->Modele &&
            h->Justificatif->Modele->Id == kModelePresentRepas)
            pointe = true;
    }
    eleve.ReleaseAbsences();
    return pointe;
}

// FlgSortie is not tested, so a pupil who has left but whom the year still knows is returned too.
QList<TEleve *> ElevesPresentsMidi(TEcole &ecole, TDateTime date)
{
    QStringList ids;
    TAbsencesMidi().ListElevesDuJour(ids, DateOnly(date));
    QList<TEleve *> eleves;
    for (const QString &id : ids)
        if (TEleve *e = ecole.GetEleveById(id.toInt()))
            eleves << e;
    return eleves;
}

// Null entries are skipped, and the number returned counts the calls that reported success, so it
// can be lower than the size of the list.
int MarquePresentsMidi(const QList<TEleve *> &eleves, TDateTime date)
{
    TAbsencesMidi midi;
    int nombre = 0;
    for (TEleve *e : eleves)
        if (e && midi.AjouteAbsenceMidi(e->ELEVE_ID, DateOnly(date)))
            ++nombre;
    return nombre;
}

// Starts with all present pupils as not entered, then moves each one found in the register's
// entries to Presents. The not-entered list thereby keeps its class order, while Presents follows
// the entries.
TRecapEntrees RecapEntrees(TEcole &ecole, TEntreeSortie &registre, bool sansAbsentsJour)
{
    TRecapEntrees recap;
    recap.Absents = RecapElevesPresents(ecole);
    QStringList entrees;
    registre.ListEntrees(entrees);
    recap.Entres = int(entrees.size());
    for (const QString &id : entrees) {
        TEleve *e = ecole.GetEleveById(id.toInt());
        if (!e)
            continue;
        // removeOne is both the test and the move. With entries 10, 11 and 12 where 11 has left,
        // Entres goes from 3 to 2 and Presents holds 10 and 12. A second entry of the same pupil
        // also lands in the else branch, so he counts once.
        if (recap.Absents.removeOne(e))
            recap.Presents << e;
        else
            --recap.Entres; // he left the school since
    }
    // Shrinks Absents alone; a pupil who did enter is no longer in it, so his entry and the count
    // are unaffected.
    if (sansAbsentsJour) {
        QStringList absents;
        registre.ListAbsentsJour(absents);
        for (const QString &id : absents)
            if (TEleve *e = ecole.GetEleveById(id.toInt()))
                recap.Absents.removeOne(e);
    }
    return recap;
}

// Makes one letter node per pupil with at least one counted day, the days being its children. A
// pupil given twice gets two letters, since duplicates are not filtered here as they are in
// ElevesListeMidi.
TLettresMidi LettresMidi(const QList<TEleve *> &eleves, TDateTime debut, TDateTime fin, TDateTime aujourdhui,
                         bool assistant)
{
    TLettresMidi lettres;
    for (TEleve *e : eleves) {
        if (!e || e->FlgSortie || e->GetTypeSortieAuto() != 0)
            continue;
        const QList<TDateTime> jours = RecapJoursMidi(*e, debut, fin, aujourdhui, assistant);
        // RecapJoursMidi loads the register in wizard mode alone. The release comes before the
        // empty test so that pupils without a letter are released too.
        if (assistant)
            e->ReleaseAbsences();
        if (jours.isEmpty())
            continue;
        const tAdresseEleve adresse = e->GetAdresse();
        TNoeudRapportAbsences lettre;
        lettre.Libelle = e->GetNomPrenom();
        lettre.Pose(QStringLiteral("NomEleve"), e->GetNomMajuscule());
        lettre.Pose(QStringLiteral("PrenomEleve"), e->PRENOM);
        lettre.Pose(QStringLiteral("NomResponsable"), adresse.NOM_RESP);
        lettre.Pose(QStringLiteral("PrenomResponsable"), adresse.PRENOM_RESP);
        lettre.Pose(QStringLiteral("Sexe"), e->GetInfo().SEXE_TYPE);
        lettre.Pose(QStringLiteral("Adresse"), e->GetAdresseComplete());
        lettre.Pose(QStringLiteral("CodePostal"), adresse.CODE_POSTAL);
        lettre.Pose(QStringLiteral("Localite"), adresse.LOCALITE);
        for (TDateTime d : jours) {
            TNoeudRapportAbsences jour;
            jour.Libelle = FormatDateFull(d);
            jour.Pose(QStringLiteral("DateAbsMidi"), FormatDateFull(d));
            lettre.Enfants.push_back(std::move(jour));
        }
        // Set after the loop, when the number of children is final: three days give "3". The node
        // is moved into the list just after and must not be used from then on.
        lettre.Pose(QStringLiteral("TotHeure"), QString::number(lettre.Enfants.size()));
        lettres.Lettres.push_back(std::move(lettre));
    }
    // Shared by all the letters and filled even when there are none. The two bounds are those
    // requested, so the end date may lie after today although no later day is listed.
    lettres.Variables << QStringLiteral("NomEcole=") + GlobalParams.NOM_ECOLE
                      << QStringLiteral("AdresseEcole=") + GlobalParams.ADRS_ECOLE
                      << QStringLiteral("CodePostalEcole=") + GlobalParams.CP_ECOLE
                      << QStringLiteral("LocaliteEcole=") + GlobalParams.LOCA_ECOLE
                      << QStringLiteral("TelEcole=") + GlobalParams.TEL_ECOLE
                      << QStringLiteral("DateJourLong=") + FormatDateLong(aujourdhui)
                      << QStringLiteral("DateDebut=") + FormatDateLong(debut)
                      << QStringLiteral("Datefin=") + FormatDateLong(fin);
    return lettres;
}

// Uses the same day rule as LettresMidi in wizard mode, so a pupil listed here is one who gets a
// letter for the same dates.
QList<TEleve *> ElevesListeMidi(const QList<TEleve *> &eleves, TDateTime debut, TDateTime fin,
                                TDateTime aujourdhui)
{
    QList<TEleve *> liste;
    QSet<TEleve *> vus;
    for (TEleve *e : eleves) {
        if (!e || e->FlgSortie || e->GetTypeSortieAuto() != 0 || vus.contains(e))
            continue;
        const bool compte = !RecapJoursMidi(*e, debut, fin, aujourdhui, true).isEmpty();
        e->ReleaseAbsences();
        if (compte) {
            vus.insert(e);
            liste << e;
        }
    }
    return liste;
}

// Groups neighbours only, so the caller must pass pupils sorted by class to get one node per
// class: classes A, A, B, A give three nodes, with totals 2, 1 and 1.
std::vector<TNoeudRapportAbsences> ListeParClasse(const QList<TEleve *> &eleves)
{
    std::vector<TNoeudRapportAbsences> classes;
    const TClasse *courante = nullptr;
    // Needed because a null class is a valid value: if the first pupil had none, it would equal
    // the initial `courante`, no node would be created and back() would be called on an empty
    // vector.
    bool premier = true;
    for (TEleve *e : eleves) {
        if (!e)
            continue;
        if (premier || e->Classe != courante) {
            premier = false;
            courante = e->Classe;
            TNoeudRapportAbsences classe;
            classe.Libelle = RecapClasse(*e);
            classe.Pose(QStringLiteral("Classe"), RecapClasse(*e));
            classes.push_back(std::move(classe));
        }
        TNoeudRapportAbsences eleve;
        eleve.Libelle = e->GetNomPrenom();
        eleve.Pose(QStringLiteral("NomEleve"), e->GetNomMajuscule());
        eleve.Pose(QStringLiteral("PrenomEleve"), e->PRENOM);
        classes.back().Enfants.push_back(std::move(eleve));
    }
    for (TNoeudRapportAbsences &classe : classes)
        classe.Pose(QStringLiteral("TotClasse"), QString::number(classe.Enfants.size()));
    return classes;
}

// An empty subtitle adds no "NomRapportSSTitre" entry at all, rather than one with an empty value.
QStringList VariablesListe(TEcole &ecole, const QString &titre, const QString &sousTitre)
{
    QStringList variables;
    variables << QStringLiteral("NomEcole=") + GlobalParams.NOM_ECOLE
              << QStringLiteral("AnneeScolaire=") + ecole.GetLibelleAnneeScolaire()
              << QStringLiteral("NomRapport=") + titre;
    if (!sousTitre.isEmpty())
        variables << QStringLiteral("NomRapportSSTitre=") + sousTitre;
    return variables;
}
