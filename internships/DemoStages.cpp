/*
 * Fills a school with sample internship data from constant tables: sectors, then employers with
 * their contacts, then a branch and a temporary workplace, then the sector links, and last up to
 * four internships. The order counts, because later records take ids or pointers from earlier
 * ones: the branch copies the saved id of its head office, and the first internship copies the
 * saved id of the workplace. The work runs under one TSaveTransaction, committed at the very end,
 * and a save that fails throws before that commit. The tables refer to one another by position, so
 * the order of their rows is part of the data.
 */
#include "internships/DemoStages.h"

#include "core/SaveTransaction.h"
#include "core/base/Exception.h"
#include "internships/Class_Stages.h"
#include "platform/TQuery.h"

#include <QSet>

namespace {

struct DemoEmployeur
{
    const char *nom, *forme, *rue, *numero, *cp, *localite, *tel, *mail, *commission;
    int salaries;
    const char *secteur;
};

// Row i is linked to row i of kDemoSecteurs, and kDemoContacts points here by index, so inserting
// or moving a row means adjusting both.
constexpr DemoEmployeur kDemoEmployeurs[] = {
    {"Garage Dupont", "SRL", "Chaussée de Louvain", "212", "5000", "Namur", "081 22 33 44",
     "info@garage-dupont.be", "112", 14, "Garage et mécanique"},
    {"Boulangerie Henrard", "SRL", "Rue Neuve", "8", "4000", "Liège", "04 222 11 00", "contact@henrard.be",
     "118", 6, "Alimentation"},
    {"Hôtel des Ardennes", "SA", "Place du Marché", "1", "6940", "Durbuy", "086 21 00 00",
     "reception@hotel-ardennes.be", "302", 32, "Horeca"},
};

struct DemoSecteur
{
    const char *libelle, *commissions;
};

constexpr DemoSecteur kDemoSecteurs[] = {
    {"Garage et mécanique", "112;149.04"},
    {"Alimentation", "118"},
    {"Horeca", "302"},
};

struct DemoContact
{
    int employeur; // index in kDemoEmployeurs
    const char *nom, *prenom, *fonction, *tuteur, *gsm, *mail;
};

// The internships pick contacts by position within an employer. For employer 0 the manager is
// added first and the workshop head, who is the tutor, second.
constexpr DemoContact kDemoContacts[] = {
    {0, "Dupont", "Marc", "Gérant", "", "0475 11 22 33", "marc@garage-dupont.be"},
    {0, "Lambert", "Anne", "Cheffe d'atelier", "1", "0476 44 55 66", "anne@garage-dupont.be"},
    {1, "Henrard", "Luc", "Patron", "1", "0477 12 34 56", "luc@henrard.be"},
    {2, "Mertens", "Julie", "Directrice", "", "0478 98 76 54", "direction@hotel-ardennes.be"},
    {2, "Piron", "Thomas", "Chef de cuisine", "1", "0479 65 43 21", "cuisine@hotel-ardennes.be"},
};

QString Texte(const char *t)
{
    return QString::fromUtf8(t);
}

// Turns a false Save into an exception, so that BuildDemoStages leaves before its Commit and no
// later step works with ids that were not stored.
void DemoStagesSauve(TDistributor &d)
{
    if (!d.Save())
        throw Exception(QStringLiteral("Les stages de démonstration n'ont pas pu être enregistrés."));
}

// The secondary pupils among those given, in the order given.
QList<int> DemoStagiaires(int annee, const QList<int> &eleveIds)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, CLASSE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = :iAnnee"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    // Secondary is decided by exclusion: an empty class code, or one starting with M or P, is
    // dropped. After trimming and upper-casing, " p3a" becomes "P3A" and is left out.
    QSet<int> secondaires;
    for (; !q.Eof(); q.Next()) {
        const QString classe = q.Fields(1).AsString().trimmed().toUpper();
        if (!classe.isEmpty() && !classe.startsWith(QLatin1Char('M')) && !classe.startsWith(QLatin1Char('P')))
            secondaires.insert(q.Fields(0).AsInteger());
    }
    // The query decides membership alone. An id given twice is kept once, so a pupil does not use
    // up two of the demo internships.
    QList<int> retenus;
    for (int id : eleveIds)
        if (secondaires.contains(id) && !retenus.contains(id))
            retenus << id;
    return retenus;
}

// Returns the lowest teacher id. MIN without GROUP BY yields one row even on an empty table,
// holding NULL, so the field is read without an Eof test and becomes 0.
int DemoPremierProfesseur()
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT MIN(PROFESSEUR_ID) FROM PROFESSEUR"));
    q.Open();
    return q.Fields(0).IsNull() ? 0 : q.Fields(0).AsInteger();
}

} // namespace

void BuildDemoStages(int anneeScolaire, const QList<int> &eleveIds)
{
    TSaveTransaction transaction;
    TEmployeurs employeurs;
    TSecteursActivites *secteurs = employeurs.GetSecteursActivites();
    // One entry per row of kDemoSecteurs, in the same order, whether the sector was added now or
    // found. The links below index it with the employer's number.
    QList<TSecteurActivite *> parIndex;
    for (const DemoSecteur &d : kDemoSecteurs) {
        auto s = std::make_unique<TSecteurActivite>();
        s->LIBELLE = Texte(d.libelle);
        s->COMMISSION_PARITAIRE = Texte(d.commissions);
        // A null result is taken to mean that the label exists already, and the sector is then
        // looked up by that label.
        TSecteurActivite *garde = secteurs->Add(std::move(s));
        if (!garde) {
            // Already there from an earlier run of the addition.
            for (int i = 0; i < secteurs->Count(); ++i)
                if (secteurs->GetItem(i)->LIBELLE == Texte(d.libelle))
                    garde = secteurs->GetItem(i);
        }
        parIndex << garde;
    }
    DemoStagesSauve(*secteurs);

    QList<TEmployeur *> sieges;
    for (const DemoEmployeur &d : kDemoEmployeurs) {
        auto e = std::make_unique<TEmployeur>();
        e->NOM = Texte(d.nom);
        e->RAISON_SOCIALE = Texte(d.forme);
        e->RUE = Texte(d.rue);
        e->NUMERO = Texte(d.numero);
        e->CODE_POSTAL = Texte(d.cp);
        e->LOCALITE = Texte(d.localite);
        e->PAYS = QStringLiteral("Belgique");
        e->TELEPHONE = Texte(d.tel);
        e->MAIL = Texte(d.mail);
        e->COMMISION_PARIT = Texte(d.commission);
        e->NOMBRE_SALARIE = d.salaries;
        e->NOM_ASSURANCE = QStringLiteral("Ethias");
        // The policy number is derived from the staff count: 14 employees give "45.123.14".
        e->NUM_POLICE = QStringLiteral("45.123.%1").arg(d.salaries);
        e->HOR_LUN_DEB = e->HOR_MAR_DEB = e->HOR_MER_DEB = e->HOR_JEU_DEB = e->HOR_VEN_DEB =
            QStringLiteral("8h00");
        // Wednesday is left out of this chain because it closes at noon.
        e->HOR_LUN_FIN = e->HOR_MAR_FIN = e->HOR_JEU_FIN = e->HOR_VEN_FIN = QStringLiteral("16h30");
        e->HOR_MER_FIN = QStringLiteral("12h00");
        sieges << employeurs.Add(std::move(e));
    }
    for (const DemoContact &c : kDemoContacts) {
        auto r = std::make_unique<TResponsableEmployeur>();
        r->NOM = Texte(c.nom);
        r->PRENOM = Texte(c.prenom);
        r->FONCTION = Texte(c.fonction);
        r->TUTEUR = Texte(c.tuteur);
        r->GSM = Texte(c.gsm);
        r->MAIL = Texte(c.mail);
        sieges[c.employeur]->GetResponsables()->Add(std::move(r));
    }
    // The contacts have no save of their own: they are attached before this one. It also has to
    // come before the branch, which copies sieges[0]->Id into PARENT_ID.
    DemoStagesSauve(employeurs);

    // The garage's branch and the building site it sends an intern to.
    auto succursale = std::make_unique<TEmployeur>();
    succursale->NOM = QStringLiteral("Garage Dupont Jambes");
    succursale->RUE = QStringLiteral("Avenue Jean Materne");
    succursale->NUMERO = QStringLiteral("45");
    succursale->CODE_POSTAL = QStringLiteral("5100");
    succursale->LOCALITE = QStringLiteral("Jambes");
    succursale->PAYS = QStringLiteral("Belgique");
    succursale->TELEPHONE = QStringLiteral("081 30 40 50");
    succursale->PARENT_ID = sieges[0]->Id;
    TEmployeur *branche = employeurs.Add(std::move(succursale));
    auto chantier = std::make_unique<TEmployeur>();
    chantier->NOM = QStringLiteral("Atelier carrosserie Dupont");
    chantier->RUE = QStringLiteral("Rue de l'Industrie");
    chantier->NUMERO = QStringLiteral("3");
    chantier->CODE_POSTAL = QStringLiteral("5002");
    chantier->LOCALITE = QStringLiteral("Saint-Servais");
    chantier->PAYS = QStringLiteral("Belgique");
    chantier->PARENT_ID = sieges[0]->Id;
    chantier->FLG_TEMPORAIRE = true;
    TEmployeur *lieu = employeurs.Add(std::move(chantier));
    auto contactBranche = std::make_unique<TResponsableEmployeur>();
    contactBranche->NOM = QStringLiteral("Renard");
    contactBranche->PRENOM = QStringLiteral("Paul");
    contactBranche->FONCTION = QStringLiteral("Responsable de la succursale");
    contactBranche->TUTEUR = QStringLiteral("1");
    branche->GetResponsables()->Add(std::move(contactBranche));
    // Saved again so that lieu has its id before the table of internships copies lieu->Id by
    // value.
    DemoStagesSauve(employeurs);

    for (int i = 0; i < sieges.size(); ++i) {
        auto lien = std::make_unique<TSecteurActiviteEntreprise>();
        lien->Secteur = parIndex[i];
        sieges[i]->GetSecteurs()->Add(std::move(lien));
        DemoStagesSauve(*sieges[i]->GetSecteurs());
    }
    // The branch is not in sieges, so the loop above passes it by; it gets the garage's sector
    // here.
    auto lienBranche = std::make_unique<TSecteurActiviteEntreprise>();
    lienBranche->Secteur = parIndex[0];
    branche->GetSecteurs()->Add(std::move(lienBranche));
    DemoStagesSauve(*branche->GetSecteurs());

    struct DemoStage
    {
        TEmployeur *employeur;
        // A representant of -1 means no representative. tuteur is a position from 0 up.
        int representant, tuteur; // contact indexes of the employer
        int lieuId;
        int moisDebut, moisFin; // months after August of the year
        double salaire;
        bool rompu;
    };
    const DemoStage demo[] = {
        {sieges[0], 0, 1, lieu->Id, 1, 10, 350.5, false},
        {sieges[1], 0, 0, 0, 2, 6, 300, true},
        {sieges[2], 0, 1, 0, 1, 10, 420, false},
        {branche, -1, 0, 0, 3, 10, 0, false},
    };
    const QList<int> stagiaires = DemoStagiaires(anneeScolaire, eleveIds);
    const int professeur = DemoPremierProfesseur();
    // Pupil i takes row i, and the shorter list ends the loop. With no secondary pupil the
    // employers are still created, without internships.
    for (int i = 0; i < stagiaires.size() && i < int(std::size(demo)); ++i) {
        const DemoStage &d = demo[i];
        TStages stages(stagiaires[i], anneeScolaire, &employeurs);
        auto *s = new TStage;
        s->Employeur = d.employeur;
        TResponsablesEmployeurs *contacts = d.employeur->GetResponsables();
        // A position outside the contact list gives null instead of a read beyond its end; the
        // branch's -1 takes this path.
        s->Representant = d.representant >= 0 && d.representant < contacts->Count()
                              ? contacts->GetItem(d.representant)
                              : nullptr;
        s->Tuteur = d.tuteur < contacts->Count() ? contacts->GetItem(d.tuteur) : nullptr;
        // The sector is read from the employer's link, so the links must have been made before
        // this loop.
        if (d.employeur->GetSecteurs()->Count() > 0)
            s->Secteur = d.employeur->GetSecteurs()->GetItem(0)->Secteur;
        s->LIEU_ID = d.lieuId;
        s->DATE_DEBUT = TDateTime::FromDate(QDate(anneeScolaire, 8, 1).addMonths(d.moisDebut));
        // The end is the day before the first of the final month. With 1 and 10 in 2024, the
        // internship runs from 1 September 2024 to 31 May 2025, DUREE is 9, and the signature
        // falls on 25 August.
        s->DATE_FIN = TDateTime::FromDate(QDate(anneeScolaire, 8, 1).addMonths(d.moisFin).addDays(-1));
        s->DATE_SIGNATURE =
            TDateTime::FromDate(QDate(anneeScolaire, 8, 1).addMonths(d.moisDebut).addDays(-7));
        s->DUREE = d.moisFin - d.moisDebut;
        s->PERIODE_ESSAI_M = 1;
        s->SALAIRE_MENSUEL = d.salaire;
        // An unpaid internship gets no first payment date. A paid one starting on 1 September is
        // first paid on 1 October.
        if (d.salaire > 0)
            s->PREMIER_PAIEMENT = TDateTime::FromDate(QDate(anneeScolaire, 8, 1).addMonths(d.moisDebut + 1));
        s->NB_HEURE_ENTREPRISE = 24;
        s->NB_HEURE_FORMATION = 12;
        s->PROF_ID = professeur;
        // The one row marked rompu starts on 1 August, so its break falls on 1 October.
        if (d.rompu)
            s->SetRupture(QStringLiteral("Rupture de commun accord"),
                          TDateTime::FromDate(QDate(anneeScolaire, 8, 1).addMonths(d.moisDebut + 2)));
        stages.Add(s);
        DemoStagesSauve(stages);
    }
    transaction.Commit();
}
