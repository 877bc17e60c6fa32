/*
 * Writes a fixed set of school outings, then the pupils attached to them, in two saves under one
 * TSaveTransaction. The outings go first because a pupil row stores the Id of its outing, read
 * back after the first save. A constant table drives both passes, and its row order ties an outing
 * to its pupils. A save that returns false becomes an exception, so control leaves before the
 * commit.
 */
#include "childcare/DemoActivites.h"
#include "childcare/DemoGarderie.h"

#include "childcare/Class_Activite.h"
#include "childcare/Class_ActiviteEleve.h"
#include "core/Database.h"
#include "core/SaveTransaction.h"
#include "core/base/Exception.h"
#include "platform/TQuery.h"

namespace {

void DemoActSauve(TDistributor &d)
{
    if (!d.Save())
        throw Exception(QStringLiteral("Les activités scolaires de démonstration n'ont pas pu être enregistrées."));
}

// MIN over an empty table still yields one row holding NULL, so the null test is what detects a
// school without teachers; 0 then makes the caller fall back on the user code.
int DemoActPremierProfesseur()
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT MIN(PROFESSEUR_ID) FROM PROFESSEUR"));
    q.Open();
    return q.Eof() || q.Fields(0).IsNull() ? 0 : q.Fields(0).AsInteger();
}

struct DemoActivite
{
    const char *nom;
    int moisDepart, jourDepart; // in the second calendar year of the school year but for September
    int jours;                  // 1: one day
    int hDepart, hRetour;
    int transport;
    const char *cout;
    const char *amicale;
    bool ecole;
    int etat; // 0 creation, 1 waiting, 2 refused, 3 accepted, 4 notice printed
    // Positions in eleveIds, counted from 0: participants come first, study pupils directly after.
    // Start 11 with 6 and 2 puts positions 11 to 16 on the outing and 17 to 18 at study.
    int premierEleve, participants, etudes;
};

constexpr DemoActivite kDemoActivites[] = {
    {"Musée des Sciences naturelles", 3, 12, 1, 8, 16, ttTrain, "12,5", "2,5", false, 0, 0, 4, 1},
    {"Ferme pédagogique de Sart", 4, 23, 1, 9, 15, ttCarScolaire, "8", "0", false, 1, 4, 4, 0},
    {"Parc d'attractions", 5, 7, 1, 8, 18, ttCarPrive, "35", "10", false, 2, 8, 3, 1},
    {"Classes vertes à Han-sur-Lesse", 5, 18, 3, 8, 17, ttCarPrive, "120", "20", false, 3, 11, 6, 2},
    {"Théâtre de marionnettes", 10, 16, 1, 13, 15, ttAPied, "4", "0", false, 4, 17, 4, 0},
    {"Journée sportive", 6, 10, 1, 9, 16, ttIndefini, "0", "0", true, 3, 0, 4, 0},
};

} // namespace

TDemoActivitesResult BuildDemoActivites(int annee, const QList<int> &eleveIds)
{
    ActiveModuleDemo("PRJ_ACTIVI");
    TDemoActivitesResult r;
    const int prof = DemoActPremierProfesseur();
    TAllActivite activites(annee);
    TAllActiviteEleve eleves(annee, nullptr, &activites);

    TSaveTransaction tx;
    tx.Track(activites);
    tx.Track(eleves);
    const TDateTime demande = TDateTime::EncodeDate(annee, 9, 20);
    const TDateTime acceptation = TDateTime::EncodeDate(annee, 9, 27);
    QList<TActivite *> faites;
    for (const DemoActivite &d : kDemoActivites) {
        auto *a = new TActivite;
        a->NOM_ACTIVITE = QString::fromUtf8(d.nom);
        a->ANNEE_ACTIVITE = annee;
        // Months 9 to 12 belong to the year in which the school year begins, earlier ones to the
        // next: for 2024, the October outing falls on 16 October 2024 and the March one on 12
        // March 2025.
        a->DATE_DEPART = TDateTime::EncodeDate(d.moisDepart >= 9 ? annee : annee + 1, d.moisDepart, d.jourDepart);
        // The departure day counts, so three days from 18 May return on 20 May; a one-day outing
        // keeps a default return date.
        a->DATE_RETOUR = d.jours > 1 ? a->DATE_DEPART + (d.jours - 1) : TDateTime();
        a->HEURE_DEPART = TDateTime::EncodeTime(d.hDepart, 0, 0);
        a->HEURE_RETOUR = TDateTime::EncodeTime(d.hRetour, 0, 0);
        a->LIEU_DEPART = QStringLiteral("L'école");
        a->LIEU_RETOUR = QStringLiteral("L'école");
        if (prof > 0)
            a->ORGANISATEUR_ID = prof;
        else
            a->ORGANISATEUR_CODE = QStringLiteral("ADMIN");
        a->COUT_SANS_AMICALE = Currency::FromString(QString::fromLatin1(d.cout));
        a->COUT_AMICALE = Currency::FromString(QString::fromLatin1(d.amicale));
        a->TYPE_TRANSPORT = d.transport;
        if (d.transport == ttCarPrive)
            a->INFO_TRANSPORT = QStringLiteral("Autocars Lambert");
        a->FLG_ACTIVITE_ECOLE = d.ecole;
        a->RAISON = QStringLiteral("Découvrir sur le terrain ce qui a été vu en classe.");
        a->REMARQUE = QStringLiteral("Prévoir un pique-nique et des vêtements adaptés.");
        if (!d.ecole) {
            a->LOCALITE = QStringLiteral("Namur");
            a->CODE_POSTAL = QStringLiteral("5000");
            a->PAYS = QStringLiteral("Belgique");
        }
        a->ENCADREMENT[0] = QStringLiteral("Mme Dubois");
        if (d.participants > 4)
            a->ENCADREMENT[1] = QStringLiteral("M. Lambert");
        a->MATIERE[0] = QStringLiteral("Éveil scientifique");
        // The states build on each other: 3 is submitted then accepted, 4 also gets its notice,
        // dated 4 October (27 September plus 7 days), while 2 is submitted then refused and 0
        // calls nothing.
        if (d.etat >= 1)
            a->Soumet(demande);
        if (d.etat == 2)
            a->Refuse();
        if (d.etat >= 3)
            a->Accepte(acceptation);
        if (d.etat == 4)
            a->MarqueAvisEnvoye(acceptation + 7, QStringLiteral("Administrateur"));
        activites.Add(a);
        faites.append(a);
    }
    DemoActSauve(activites);
    for (qsizetype i = 0; i < faites.size(); ++i) {
        const DemoActivite &d = kDemoActivites[i];
        r.activiteIds.append(faites[i]->Id);
        for (int k = 0; k < d.participants + d.etudes; ++k) {
            const int n = d.premierEleve + k;
            // A short list cuts a group instead of failing: with 10 pupils, the outing starting at
            // 8 gets positions 8 and 9 as participants and no study pupil, and the one starting at
            // 11 gets nobody.
            if (n >= eleveIds.size())
                break;
            auto *e = new TActiviteEleve;
            e->ELEVE_ID = eleveIds[n];
            e->ACTIVITE_ID = faites[i]->Id;
            e->FLG_ETUDE = k >= d.participants;
            (e->FLG_ETUDE ? r.etudes : r.participants) += 1;
            eleves.Add(e);
        }
    }
    DemoActSauve(eleves);
    tx.Commit();
    return r;
}
