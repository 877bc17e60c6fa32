/*
 * Fills the absence tables with repeatable demonstration data for a list of pupils over a date
 * range. BuildDemoAbsences first makes sure of the period setting and the justification models,
 * then plans all rows in memory, and only then reserves ids and inserts them. The content depends
 * on nothing but the pupil's position in the list and the count of weekdays, with no random
 * choice. All of it runs in the caller's transaction or in one opened here, and the result carries
 * the model ids, the pupils concerned and the row counts.
 */
#include "absences/DemoAbsences.h"

#include "absences/Class_Absences.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <cmath>
#include <vector>

namespace {

// A justification model to find or create; code is the key of the search, the other fields serve
// only for creation.
struct TModeleDemo
{
    const char *libelle;
    int type;
    const char *code;
    bool valide, numerote, defautRetard;
};

// The order is tied to the ids array in BuildDemoAbsences, which pairs entries by position: adding
// or moving one here means changing that array too.
constexpr TModeleDemo kModelesDemo[] = {
    {"Certificat médical", 0, "M", true, true, false}, {"Mot des parents", 1, "E", true, false, false},
    {"Motif refusé", 0, "X", false, false, false},     {"Sortie pédagogique", 2, "S", true, false, false},
    {"Retard du bus", 0, "T", true, false, true},
};

// The school's model of that code, made when there is none.
int ModeleDemoAbsences(TModeleJustificatifs &modeles, const TModeleDemo &m)
{
    // An existing model with the code is used as it stands, even if its label or flags differ from
    // the table. The two reserved "present" models are passed over although their code may match.
    const QString code = QString::fromUtf8(m.code);
    for (int i = 0; i < modeles.Count(); ++i)
        if (modeles.GetItem(i)->Code == code && modeles.GetItem(i)->Id != kModelePresent &&
            modeles.GetItem(i)->Id != kModelePresentRepas)
            return modeles.GetItem(i)->Id;
    auto *nouveau = new TModeleJustificatif;
    nouveau->Libelle = QString::fromUtf8(m.libelle);
    nouveau->Type = m.type;
    nouveau->Code = code;
    nouveau->Valide = m.valide;
    nouveau->Numerote = m.numerote;
    nouveau->DefautRetard = m.defautRetard;
    modeles.Add(nouveau);
    modeles.Save();
    // The id is read only after Save, not at creation.
    return nouveau->Id;
}

// Gives a setting a value only where the school has none: a missing row, an empty text or "0".
// With "8" requested, a stored "6" stays and a stored "0" becomes "8".
void ParametreDemoAbsences(const QString &code, const QString &valeur)
{
    TQuery lu(DataModule1->DBItm);
    lu.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = :sCode"));
    lu.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    lu.Open();
    const bool existe = !lu.IsEmpty();
    const QString actuel = existe ? lu.Fields(0).AsString().trimmed() : QString();
    lu.Close();
    if (existe && !actuel.isEmpty() && actuel != QStringLiteral("0"))
        return;
    TQuery ecrit(DataModule1->DBItm);
    // Both statements use the same parameter names, so the binding below serves either one.
    ecrit.SQL().Add(existe
                        ? QStringLiteral("UPDATE PARAM SET VALEUR = :sValeur WHERE CODE_PARAM = :sCode")
                        : QStringLiteral("INSERT INTO PARAM (CODE_PARAM, VALEUR) VALUES (:sCode, :sValeur)"));
    ecrit.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    ecrit.ParamByName(QStringLiteral("sValeur")).SetAsString(valeur);
    ecrit.ExecSQL();
}

// One planned row of ABSENCES; justification: index into the planned
// justifications, -1 none.
struct TLigneDemoAbs
{
    int eleve;
    TDateTime jour;
    int heure, type, justificatif;
    // Time of arrival for a late mark; zero means none and is stored as NULL.
    TDateTime retard;
    bool lmv;
};

// modele is the database id of a model; numero is 0 for models that are not numbered. The position
// in the vector determines the row's id.
struct TJustifDemoAbs
{
    int modele, numero;
};

// Any of the four times left at zero is stored as NULL.
struct TEntreeDemoAbs
{
    int eleve;
    TDateTime jour, entree, sortie, midiSortie, midiEntree;
};

// Zero stands for "no value" in the planned rows, so a time of exactly midnight cannot be stored
// through here.
void LieDateOuNul(TParam &p, TDateTime d)
{
    if (d.Value() != 0)
        p.SetAsDateTime(d);
    else
        p.Clear();
}

} // namespace

// First Monday of October. For 2024, 1 October is a Tuesday, so the loop stops at the 7th.
TDateTime DebutMoisDemoAbsences(int annee)
{
    TDateTime d = TDateTime::EncodeDate(annee, 10, 1);
    while (IsoDayOfWeek(d) != 1)
        d = d + 1.0;
    return d;
}

TDateTime FinMoisDemoAbsences(int annee)
{
    // Monday plus 25 days closes a range of 20 weekdays. It can pass the end of the month: 7
    // October 2024 gives 1 November.
    return DebutMoisDemoAbsences(annee) + 25.0; // the fourth Friday
}

TDemoAbsencesResult BuildDemoAbsences(TDateTime debut, TDateTime fin, const QList<int> &eleveIds)
{
    TDemoAbsencesResult r;
    TDatabase &db = *DataModule1->DBItm;
    // Only a transaction opened here is committed or rolled back; one already running is left to
    // the caller, who must deal with the exception.
    const bool own = !db.InTransaction();
    if (own)
        db.StartTransaction();
    try {
        ParametreDemoAbsences(QStringLiteral("TOTPERIODE"), QStringLiteral("8"));
        TModeleJustificatifs modeles;
        int *ids[] = {&r.medicalId, &r.motParentsId, &r.refuseId, &r.sortieId, &r.retardId};
        for (size_t i = 0; i < std::size(kModelesDemo); ++i)
            *ids[i] = ModeleDemoAbsences(modeles, kModelesDemo[i]);

        std::vector<TLigneDemoAbs> lignes;
        std::vector<TJustifDemoAbs> justifs;
        std::vector<TEntreeDemoAbs> entrees;
        std::vector<std::pair<int, TDateTime>> midis;
        std::vector<std::pair<int, TDateTime>> supprimees; // (pupil, day) of period 2
        // Numbers start again at 1 on each run and advance only for numbered justifications.
        int numero = 0;
        // Plans one justification and returns its index, not its database id, since ids are
        // reserved once the total is known. Each call adds a row, so call it once per
        // justification.
        auto justif = [&](int modele, bool numerote) {
            justifs.push_back({modele, numerote ? ++numero : 0});
            return int(justifs.size()) - 1;
        };
        // Both bounds are included, and all the periods share justification j: 1 to 5 gives five
        // rows under a single certificate.
        auto periodes = [&](int eleve, TDateTime jour, int de, int a, int type, int j) {
            for (int p = de; p <= a; ++p)
                lignes.push_back({eleve, jour, p, type, j, TDateTime(), false});
        };
        // Whole day numbers keep the loop exact and include the last day even if the bounds carry
        // a time.
        const int premier = static_cast<int>(std::floor(DateOnly(debut).Value()));
        const int dernier = static_cast<int>(std::floor(DateOnly(fin).Value()));
        for (int k = 0; k < eleveIds.size(); ++k) {
            const int eleve = eleveIds[k];
            // Spreads the pupils by position: group 0 gets absences, 1 entry and exit times, 2
            // noon rows, and 3 stays without data for contrast.
            const int groupe = k % 4;
            bool aDesLignes = false;
            for (int n = premier, jourEcole = 0; n <= dernier; ++n) {
                const TDateTime jour(static_cast<double>(n));
                const int jourSemaine = IsoDayOfWeek(jour);
                if (jourSemaine > 5)
                    continue;
                // Counts weekdays from 1, so weekends do not disturb the rhythm of seven below.
                ++jourEcole;
                // One weekday in seven, shifted by one for each next pupil of the group: position
                // 0 is marked on weekdays 7 and 14, position 4 on 6, 13 and 20.
                if (groupe == 0 && (k / 4 + jourEcole) % 7 == 0) {
                    aDesLignes = true;
                    // Moves to the next case at each mark. Position 0 gets cases 1 and 2, position
                    // 16 gets 4, 5 and 0 on weekdays 3, 10 and 17; over 20 weekdays it takes 17
                    // pupils to see all six.
                    switch ((k / 4 + jourEcole / 7) % 6) {
                    case 0: // a whole day without justification
                        periodes(eleve, jour, 1, 8, kAbsent, -1);
                        break;
                    case 1: // a morning under a medical certificate
                        periodes(eleve, jour, 1, 5, kAbsent, justif(r.medicalId, true));
                        break;
                    case 2: // an afternoon under a parents' note, the pupil gone at noon
                        periodes(eleve, jour, 6, 8, kAbsent, justif(r.motParentsId, false));
                        entrees.push_back({eleve, jour, TDateTime(),
                                           jour + TDateTime::EncodeTime(12, 10, 0).Value(), TDateTime(),
                                           TDateTime()});
                        break;
                    case 3: { // late twice: once unjustified, once by the bus
                        lignes.push_back(
                            {eleve, jour, 1, kRetard, -1, TDateTime::EncodeTime(8, 20, 0), false});
                        lignes.push_back({eleve, jour, 5, kRetard, justif(r.retardId, false),
                                          TDateTime::EncodeTime(11, 55, 0), false});
                        entrees.push_back({eleve, jour, TDateTime::EncodeTime(8, 20, 0), TDateTime(),
                                           TDateTime(), TDateTime()});
                        break;
                    }
                    case 4: // an outing noted, a motive refused
                        periodes(eleve, jour, 3, 4, kPresent, justif(r.sortieId, false));
                        periodes(eleve, jour, 6, 7, kAbsent, justif(r.refuseId, false));
                        break;
                    default: // an absence cleared, its certificate kept
                        lignes.push_back(
                            {eleve, jour, 2, kPresent, justif(r.medicalId, true), TDateTime(), true});
                        // Period 2 here must agree with the HEURE value written as a constant in
                        // the ABSENCE_SUPPRIMEE insert.
                        supprimees.push_back({eleve, jour});
                        break;
                    }
                }
                if (groupe == 1 && jourSemaine == 5)
                    entrees.push_back({eleve, jour, TDateTime::EncodeTime(7, 55, 0), TDateTime(),
                                       TDateTime::EncodeTime(12, 5, 0), TDateTime::EncodeTime(13, 10, 0)});
                if (groupe == 2 && (jourSemaine == 2 || jourSemaine == 4))
                    midis.push_back({eleve, jour});
            }
            // Added after the day loop so that a pupil appears once, and only if at least one day
            // was marked.
            if (aDesLignes)
                r.marquesIds.append(eleve);
            if (groupe == 1)
                r.entreesIds.append(eleve);
            if (groupe == 2)
                r.midiIds.append(eleve);
        }

        // Reserves a block in one call; row i gets the first id plus i, the same sum used for the
        // absences' JUSTIF_ID. Nothing is reserved for an empty plan.
        const int premierJustif =
            justifs.empty() ? 0
                            : DataModule1->NextCounters(QStringLiteral("JUSTIFICATIFS"), int(justifs.size()));
        TQuery qj(&db);
        qj.SQL().Add(QStringLiteral(
            "INSERT INTO JUSTIFICATIFS (JUSTIF_ID, TYPE_JUSTIF_ID, JUSTIF_NUM, USER_CODE, VALIDE, "
            "REMARQUES) VALUES (:iId, :iModele, :iNumero, 'DEMO', :iValide, NULL)"));
        // Inserted before the absences, which refer to these ids.
        for (size_t i = 0; i < justifs.size(); ++i) {
            qj.ParamByName(QStringLiteral("iId")).SetAsInteger(premierJustif + int(i));
            qj.ParamByName(QStringLiteral("iModele")).SetAsInteger(justifs[i].modele);
            qj.ParamByName(QStringLiteral("iNumero")).SetAsInteger(justifs[i].numero);
            qj.ParamByName(QStringLiteral("iValide")).SetAsInteger(justifs[i].modele == r.refuseId ? 0 : 1);
            qj.ExecSQL();
        }
        TQuery qa(&db);
        qa.SQL().Add(
            QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, JUSTIF_ID, TYPE_ABSENCE, "
                           "HEURE_RETARD, CODE_USER, FLG_LMV) VALUES (:iEleve, :dJour, :iHeure, :iJustif, "
                           ":iType, :dRetard, 'DEMO', :iLmv)"));
        for (const TLigneDemoAbs &l : lignes) {
            qa.ParamByName(QStringLiteral("iEleve")).SetAsInteger(l.eleve);
            qa.ParamByName(QStringLiteral("dJour")).SetAsDateTime(l.jour);
            qa.ParamByName(QStringLiteral("iHeure")).SetAsInteger(l.heure);
            // The query is reused for each row, so the parameter must be cleared explicitly or the
            // previous row's justification would remain bound.
            if (l.justificatif >= 0)
                qa.ParamByName(QStringLiteral("iJustif")).SetAsInteger(premierJustif + l.justificatif);
            else
                qa.ParamByName(QStringLiteral("iJustif")).Clear();
            qa.ParamByName(QStringLiteral("iType")).SetAsInteger(l.type);
            LieDateOuNul(qa.ParamByName(QStringLiteral("dRetard")), l.retard);
            if (l.lmv)
                qa.ParamByName(QStringLiteral("iLmv")).SetAsInteger(1);
            else
                qa.ParamByName(QStringLiteral("iLmv")).Clear();
            qa.ExecSQL();
        }
        const int premierSupprime =
            supprimees.empty()
                ? 0
                : DataModule1->NextCounters(QStringLiteral("ABSENCE_SUPPRIMEE"), int(supprimees.size()));
        TQuery qs(&db);
        qs.SQL().Add(
            QStringLiteral("INSERT INTO ABSENCE_SUPPRIMEE (ABSENCE_SUPPRIMEE_ID, ELEVE_ID, DATE_ABS, HEURE, "
                           "DATE_MODIF, CODE_USER) VALUES (:iId, :iEleve, :dJour, 2, :dModif, 'DEMO')"));
        for (size_t i = 0; i < supprimees.size(); ++i) {
            qs.ParamByName(QStringLiteral("iId")).SetAsInteger(premierSupprime + int(i));
            qs.ParamByName(QStringLiteral("iEleve")).SetAsInteger(supprimees[i].first);
            qs.ParamByName(QStringLiteral("dJour")).SetAsDateTime(supprimees[i].second);
            // The deletion is dated 10:00 on the day of the absence itself.
            qs.ParamByName(QStringLiteral("dModif"))
                .SetAsDateTime(supprimees[i].second + TDateTime::EncodeTime(10, 0, 0).Value());
            qs.ExecSQL();
        }
        TQuery qe(&db);
        qe.SQL().Add(
            QStringLiteral("INSERT INTO ENTREE_SORTIE (ELEVE_ID, DATE_JOUR, HEURE_ENTREE, HEURE_SORTIE, "
                           "DATE_MAIL, MIDI_SORTIE, MIDI_ENTREE) VALUES (:iEleve, :dJour, :dEntree, "
                           ":dSortie, NULL, :dMidiSortie, :dMidiEntree)"));
        for (const TEntreeDemoAbs &e : entrees) {
            qe.ParamByName(QStringLiteral("iEleve")).SetAsInteger(e.eleve);
            qe.ParamByName(QStringLiteral("dJour")).SetAsDateTime(e.jour);
            LieDateOuNul(qe.ParamByName(QStringLiteral("dEntree")), e.entree);
            LieDateOuNul(qe.ParamByName(QStringLiteral("dSortie")), e.sortie);
            LieDateOuNul(qe.ParamByName(QStringLiteral("dMidiSortie")), e.midiSortie);
            LieDateOuNul(qe.ParamByName(QStringLiteral("dMidiEntree")), e.midiEntree);
            qe.ExecSQL();
        }
        TQuery qm(&db);
        qm.SQL().Add(QStringLiteral("INSERT INTO ABSENCES_MIDI (ELEVE_ID, DATE_MIDI, TYPE_ABSENCE) "
                                    "VALUES (:iEleve, :dJour, 1)"));
        for (const auto &[eleve, jour] : midis) {
            qm.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
            qm.ParamByName(QStringLiteral("dJour")).SetAsDateTime(jour);
            qm.ExecSQL();
        }
        r.absences = int(lignes.size());
        r.justificatifs = int(justifs.size());
        r.supprimees = int(supprimees.size());
        r.entreesSorties = int(entrees.size());
        r.midis = int(midis.size());
        if (own)
            db.Commit();
    } catch (...) {
        if (own)
            db.Rollback();
        // Rethrown after the rollback, so the caller gets the error and never a partly filled
        // result.
        throw;
    }
    // The register reads TOTPERIODE from the settings.
    DataModule1->LoadParameters();
    return r;
}
