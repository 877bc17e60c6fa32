/*
 * Turns the balances, fees and childcare presences held by a TEcole into files and hands them to
 * the synchronisation engine. An Envoie function describes its upload in a TEtapeEnvoi, then gives
 * EnvoieTable a lambda that runs the matching Ecrit function. The writer walks the school's lists
 * and emits one record at a time between DebutEnregistrement and FinEnregistrement. The fee file
 * and the fee-balance file are tied together: both number the closed items from the list
 * SldItemsClotures builds, so they agree only if the school's data stay the same between the two.
 */
#include "platformsync/SoldesPlateforme.h"

#include "childcare/Class_GarderieEleve.h"
#include "childcare/Class_TypeGarderie.h"
#include "childcare/SoldesGarderie.h"
#include "core/GlobalRecords.h"
#include "core/PaymentReference.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Garderies.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "platformsync/FichierPlateforme.h"
#include "platformsync/SynchronisationAutomatique.h"

#include <array>

namespace {

// Fills what the steps have in common; a caller changes the returned value when it needs more, as
// EnvoieFrais does with OptionDebut. The char pointers are read as Latin-1, so accented text has
// to come in through `texteEnvoi`, which is already a QString.
TEtapeEnvoi SldEtape(int module, const char *option, const char *fichier, const char *table, int code,
                     const QString &texteEnvoi)
{
    TEtapeEnvoi e;
    e.Module = module;
    e.Option = QString::fromLatin1(option);
    e.Fichier = QString::fromLatin1(fichier);
    e.Table = QString::fromLatin1(table);
    e.CodeErreur = code;
    e.TestAnnee = false;
    e.TestVersion = true;
    e.TexteEnvoi = texteEnvoi;
    return e;
}

// Adapts the writers' three-argument progress to the engine's four-argument Progresse: the title
// goes last and the third argument stays empty. The engine is captured by reference, so the
// returned function must not outlive it.
TProgressionEcriture SldProgression(TFrmSynchronisationAutomatique &moteur)
{
    return [&moteur](int position, int maximum, const QString &titre) {
        moteur.Progresse(position, maximum, QString(), titre);
    };
}

// The writers take an empty function by default, and calling an empty std::function throws, hence
// the test.
void SldAvance(const TProgressionEcriture &p, int position, int maximum, const QString &titre)
{
    if (p)
        p(position, maximum, titre);
}

// Visits pupils class by class, in the order of the school's lists, and steps over null classes
// and null pupils. Pupils who left are visited too; a caller that doesn't want them tests
// FlgSortie itself. The numbers given to closed items and waiting payments follow this order.
template <typename F> void SldPourChaqueEleve(TEcole &ecole, F &&f)
{
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        TClasse *classe = ecole.GetClasse(c);
        for (int i = 0; classe && i < classe->NbEleves(); ++i)
            if (TEleve *e = classe->GetEleve(i))
                f(*e);
    }
}

int SldNombreElevesPresents(TEcole &ecole)
{
    // Applies the same FlgSortie test as the meal writer, so that the progress maximum matches the
    // pupil records written.
    int n = 0;
    SldPourChaqueEleve(ecole, [&](TEleve &e) { n += e.FlgSortie ? 0 : 1; });
    return n;
}

Currency SldAbs(Currency c)
{
    return c < Currency() ? -c : c;
}

// The closed fees' records of the fee file and of the balance file: every
// pupil of the year, every item he has rows of whose fee is closed, in this
// order, numbered from 0.
struct SldItemCloture
{
    // Both pointers are borrowed from the school's lists: the records are valid only while those
    // lists stay loaded and unchanged.
    const TEleve *Eleve;
    const TFrais *Frais;
    Currency Total; // positive
};

// Goes from a pupil's item rows to the item, then through FRAIS_PARENT_ID to the fee, and keeps
// the row if that fee is closed. Pupils who left are included, as their FlgSortie isn't tested.
// The list is built before a writer starts, which lets it count the records for its progress
// maximum.
QList<SldItemCloture> SldItemsClotures(TEcole &ecole)
{
    QList<SldItemCloture> out;
    TAllFrais *frais = ecole.GetAllFrais();
    TFraisItems *items = ecole.GetFraisItems();
    TFraisItemsEleves *lignes = ecole.GetFraisItemsEleves();
    SldPourChaqueEleve(ecole, [&](TEleve &e) {
        TFraisItemEleveLines liste;
        lignes->ListeItems(liste, e.ELEVE_ID);
        // The first half of the pair is the item's id as text. A row whose item can't be found is
        // passed over, and so is one whose parent fee is missing or empty.
        for (const auto &l : liste) {
            const TFraisItem *item = items->FindById(l.first.toInt());
            if (!item)
                continue;
            const TFrais *f = frais->FindById(item->FRAIS_PARENT_ID);
            if (!f || f->IsEmptyFee() || !f->FLG_CLOTURE)
                continue;
            // The total is asked for the fee and the pupil. Its sign is dropped here because the
            // balance file computes what was paid minus this total: 80 paid on 125 must give -45.
            out.append({&e, f, SldAbs(lignes->TotalAmount(f->Id, e.ELEVE_ID, f->TYPE_ADAPTATIF))});
        }
    });
    return out;
}

// Joins texts, it doesn't add: 0 gives 2000000 and 12 gives 20000012. The fee file and the balance
// file must both count from 0 over the same list, or a balance would point to another closed fee.
QString SldIdCloture(int compteur)
{
    return QStringLiteral("200000") + QString::number(compteur);
}

// A zero date still writes its element, but empty, so that the record keeps the same elements
// whether or not the date is known.
void SldDateHeureOuVide(TFichierPlateforme &f, const char *element, TDateTime valeur)
{
    if (valeur.IsZero())
        f.Texte(element, QString());
    else
        f.DateHeure(element, valeur);
}

} // namespace

int TEcole::CompteElevesFondamental() const
{
    return GetNbElevesPresentsFondamental();
}

// The type is the index in the table: 3 gives "garderie du mercredi". A negative type or one past
// the end, such as 6, falls back to entry 0 instead of reading outside the array.
QString LibelleMomentGarderie(int typeMoment)
{
    static const std::array<const char16_t *, 6> kLibelles = {u"indéfini",         u"garderie du matin",
                                                              u"garderie du soir", u"garderie du mercredi",
                                                              u"études",           u"garderie du midi"};
    if (typeMoment < 0 || typeMoment >= int(kLibelles.size()))
        return QString::fromUtf16(kLibelles[0]);
    return QString::fromUtf16(kLibelles[size_t(typeMoment)]);
}

// ---- meal balances

QString EcritSoldesRepas(TFichierPlateforme &f, TEcole &ecole, const TProgressionEcriture &progression)
{
    // One grouped pass sets every cached balance; a pupil or staff member
    // without rows reads 0 rather than a balance left from earlier.
    TPersonnels *personnels = ecole.GetPersonnels();
    // The reset has to come before ChargeSoldesRepas; done after it, it would wipe the balances
    // just loaded.
    SldPourChaqueEleve(ecole, [](TEleve &e) { e.SoldeRepasCache = Currency(); });
    for (int i = 0; personnels && i < personnels->Count(); ++i)
        personnels->GetItem(i)->SoldeRepasCache = Currency();
    ecole.ChargeSoldesRepas();

    const QString titre = QStringLiteral("Création de la liste des soldes repas");
    // Counts the whole staff, including members who get no record because they have no ProfId.
    const int maximum = SldNombreElevesPresents(ecole) + (personnels ? personnels->Count() : 0);
    int position = 0;
    SldPourChaqueEleve(ecole, [&](TEleve &e) {
        if (e.FlgSortie)
            return;
        f.DebutEnregistrement();
        f.Entier("id_user", e.ELEVE_ID);
        // The type depends on the pupil's class: "15" in a fundamental class, "4" otherwise. Staff
        // records below make the same distinction with "9" and "2", from the teacher's
        // FLG_FONDAMENTAL.
        f.Texte("type_user", e.IsClasseFondamentale() ? QStringLiteral("15") : QStringLiteral("4"));
        f.Montant("montant", e.SoldeRepasCache);
        f.Texte("communication", GetCommunicationStructuree(99, e.ELEVE_ID));
        f.Texte("display", e.FlgInterne ? QStringLiteral("0") : QStringLiteral("1"));
        f.FinEnregistrement();
        SldAvance(progression, ++position, maximum, titre);
    });
    TProfesseurs *professeurs = ecole.GetProfesseurs();
    for (int i = 0; personnels && i < personnels->Count(); ++i) {
        const TPersonnel *p = personnels->GetItem(i);
        // Advanced before the skip below, to stay in step with a maximum that counts all staff.
        // With 300 pupils and a third member without ProfId, the reports go 301, 302, 304.
        ++position;
        if (!p || p->ProfId == 0)
            continue;
        // A ProfId that matches no teacher still gets a record, under type "2".
        const TProfesseur *prof = professeurs ? professeurs->FindById(p->ProfId) : nullptr;
        f.DebutEnregistrement();
        f.Entier("id_user", p->ProfId);
        f.Texte("type_user", prof && prof->FLG_FONDAMENTAL ? QStringLiteral("9") : QStringLiteral("2"));
        f.Montant("montant", p->SoldeRepasCache);
        // The payment reference is built on the staff member's own Id under prefix 90, while
        // id_user carries the ProfId. Pupils use prefix 99 with their ELEVE_ID, so a pupil and a
        // staff member with the same number are given different arguments.
        f.Texte("communication", GetCommunicationStructuree(90, p->Id));
        f.FinEnregistrement();
        SldAvance(progression, position, maximum, titre);
    }
    return QStringLiteral("Solde Repas synchronisés");
}

// The lambda holds references to this call's arguments, so it is meant to run inside EnvoieTable
// and not to be kept. The same holds for the other Envoie functions.
bool EnvoieSoldesRepas(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    return moteur.EnvoieTable(
        SldEtape(18, "soldes_Repas", "soldes_repas.xml", "soldes_repas", 738,
                 QStringLiteral("Envoi de la liste des soldes repas")),
        [&](TFichierPlateforme &f) { return EcritSoldesRepas(f, ecole, SldProgression(moteur)); });
}

// ---- fees

QString EcritFrais(TFichierPlateforme &f, TEcole &ecole, const TProgressionEcriture &progression)
{
    const int annee = ecole.AnneeScolaire;
    TAllFrais *frais = ecole.GetAllFrais();
    const QString titre = QStringLiteral("Création de la liste des frais");
    // Built before the first record so that the maximum is exact: 12 fees, the fixed
    // waiting-payments record and 3 closed items make 16.
    const QList<SldItemCloture> clotures = SldItemsClotures(ecole);
    const int maximum = frais->Count() + 1 + int(clotures.size());
    int position = 0;
    for (int i = 0; i < frais->Count(); ++i) {
        const TFrais *fr = frais->GetItem(i);
        // A non-zero first instalment is what marks a fee as spread; the nine other amounts aren't
        // looked at. This flag also decides whether the instalment elements below carry values.
        const bool etale = fr->MONTANT_ETALER[0] != Currency();
        f.DebutEnregistrement();
        f.Entier("id", fr->Id);
        f.Texte("libelle", fr->LIBELLE);
        // A fee of a single year, or one without instalments, is written with its full amount.
        if (!fr->IsPluriannuel() || !etale) {
            f.Montant("montant", fr->MONTANT);
        } else {
            // The year's share of a spread fee: what its instalments ask up
            // to the end of the displayed year.
            const Currency a1 = fr->GetMontantEtaleAnnee1();
            // The amounts add up over the years: with 100, 60 and 40, the first year writes 100,
            // the second 160 and the third 200. The year comes from comparing the fee's three
            // school-year fields with the year of `ecole`.
            const Currency a2 = fr->GetMontantEtaleAnnee2();
            const Currency a3 = fr->GetMontantEtaleAnnee3();
            if (fr->ANNEE_SCOLAIRE == annee)
                f.Montant("montant", a1);
            if (fr->ANNEE_SCOLAIRE2 == annee)
                f.Montant("montant", a1 + a2);
            if (fr->ANNEE_SCOLAIRE3 == annee)
                f.Montant("montant", a1 + a2 + a3);
        }
        f.Drapeau("flg_facultatif", fr->FLG_FALCULTATIF);
        SldDateHeureOuVide(f, "date_time_frais", fr->DATE_FRAIS);
        SldDateHeureOuVide(f, "date_time_echeance", fr->DATE_ECHEANCE);
        // Only the first teacher of the fee is sent; 0 means none and gives an empty element.
        f.Texte("prof_id", fr->PROF_ID[0] != 0 ? QString::number(fr->PROF_ID[0]) : QString());
        // Element n of these names goes with DATE_ETALER[n] and, in the table below,
        // MONTANT_ETALER[n]. The loops take their bounds from the name tables, so a name must not
        // be added without a matching array entry.
        static const std::array<const char *, 10> kDates = {
            "DATE_ETALER_1", "DATE_ETALER_2", "DATE_ETALER_3", "DATE_ETALER_4", "DATE_ETALER_5",
            "DATE_ETALER_6", "DATE_ETALER_7", "DATE_ETALER_8", "DATE_ETALER_9", "DATE_ETALER_10"};
        static const std::array<const char *, 10> kMontants = {
            "MONTANT_ETALER_1", "MONTANT_ETALER_2", "MONTANT_ETALER_3", "MONTANT_ETALER_4",
            "MONTANT_ETALER_5", "MONTANT_ETALER_6", "MONTANT_ETALER_7", "MONTANT_ETALER_8",
            "MONTANT_ETALER_9", "MONTANT_ETALER_10"};
        for (size_t n = 0; n < kDates.size(); ++n) {
            if (etale && !fr->DATE_ETALER[n].IsZero())
                f.Date(kDates[n], fr->DATE_ETALER[n]);
            else
                f.Texte(kDates[n], QString());
        }
        // Unlike the dates, the amounts of a spread fee are written even when zero: an unused
        // instalment has an empty date and a zero amount. For a fee that isn't spread, the twenty
        // elements are present but empty.
        for (size_t n = 0; n < kMontants.size(); ++n) {
            if (etale)
                f.Montant(kMontants[n], fr->MONTANT_ETALER[n]);
            else
                f.Texte(kMontants[n], QString());
        }
        f.FinEnregistrement();
        SldAvance(progression, ++position, maximum, titre);
    }
    // A fixed fee that exists only in this file. EcritSoldesFrais attaches the payments not yet
    // assigned to a fee to this same id, 1000000, so the two texts must change together.
    f.DebutEnregistrement();
    f.Texte("id", QStringLiteral("1000000"));
    f.Texte("libelle", QStringLiteral("Paiements en attente d\u2019affectation"));
    f.Texte("montant", QStringLiteral("0"));
    f.DateHeure("date_time_frais", ecole.GetDateDebutAnnee());
    f.FinEnregistrement();
    SldAvance(progression, ++position, maximum, titre);
    // Closed items are dated 1 September of the school year, whatever date their fee carries.
    const TDateTime premierSeptembre = TDateTime::EncodeDate(annee, 9, 1);
    int compteur = 0;
    for (const SldItemCloture &c : clotures) {
        f.DebutEnregistrement();
        // The counter is raised after use, so the first closed item takes number 0, as in
        // EcritSoldesFrais.
        f.Texte("id", SldIdCloture(compteur++));
        f.Texte("libelle", c.Frais->LIBELLE);
        f.Montant("montant", c.Total);
        f.DateHeure("date_time_frais", premierSeptembre);
        f.FinEnregistrement();
        SldAvance(progression, ++position, maximum, titre);
    }
    return QStringLiteral("Frais synchronisés");
}

// Adds OptionDebut to the common frame. The closed items' numbers written here are used again by
// EnvoieSoldesFrais, which rebuilds the list for itself.
bool EnvoieFrais(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    TEtapeEnvoi e = SldEtape(21, "Frais", "frais.xml", "Frais", kCodeFichierFrais,
                             QStringLiteral("Envoi de la liste des frais"));
    e.OptionDebut = QStringLiteral("frais");
    return moteur.EnvoieTable(
        e, [&](TFichierPlateforme &f) { return EcritFrais(f, ecole, SldProgression(moteur)); });
}

// Writes three groups in a row: the pupils' fee lines, the payments waiting for a fee, then the
// closed items. FLG_PROVIS affects the first group alone; the other two keep their amounts when it
// is on.
QString EcritSoldesFrais(TFichierPlateforme &f, TEcole &ecole, const TProgressionEcriture &progression)
{
    const bool provision = GlobalParams.FLG_PROVIS;
    const TAllFrais &frais = *ecole.GetAllFrais();
    const TFraisEleves2 &lignes = *ecole.GetFraisEleves();
    const TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
    const QList<SldItemCloture> clotures = SldItemsClotures(ecole);
    const QString titre = QStringLiteral("Création de la liste des frais");
    // The waiting payments are left out of this maximum, and their loop raises no progress.
    const int maximum = lignes.Count() + int(clotures.size());
    int position = 0;
    for (int i = 0; i < lignes.Count(); ++i) {
        const TFraisEleve2 *l = lignes.GetItem(i);
        // Raised before the filters, so lines that give no record still move the progress on.
        SldAvance(progression, ++position, maximum, titre);
        // A line may belong to a pupil who isn't in the loaded school; it is left out.
        if (!ecole.GetEleveById(l->ELEVE_ID))
            continue;
        const TFrais *fr = frais.FindById(l->FRAIS_ID);
        // Either deletion mark, the date or the author, is enough to drop the line. Lines of an
        // unknown or empty fee are dropped as well.
        if (!fr || fr->IsEmptyFee() || !l->DATE_SUPP.IsZero() || !l->SUPPRESSION_PAR.isEmpty())
            continue;
        f.DebutEnregistrement();
        f.Entier("id", l->Id);
        f.Entier("id_frais", l->FRAIS_ID);
        f.Entier("id_eleve", l->ELEVE_ID);
        // With FLG_PROVIS on, the record only links pupil and fee: no reference, balance or paid
        // flag. Otherwise the balance is negative while money is owed: -50 is unpaid, 0 and above
        // is paid.
        if (!provision) {
            const Currency solde = paiements.Balance(*fr, l->ELEVE_ID, frais);
            f.Texte("communication", GetCommunicationStructuree(l->FRAIS_ID, l->ELEVE_ID));
            f.Montant("solde", solde);
            f.Drapeau("paye", solde >= Currency());
        }
        f.FinEnregistrement();
    }
    int compteurAttente = 0;
    SldPourChaqueEleve(ecole, [&](TEleve &e) {
        // The carried-over payment counts as waiting only if it is attached to no fee (FRAIS_ID 0)
        // and its amount is positive.
        const TPaiementEleve *p = paiements.FindYearCarryOver(e.ELEVE_ID);
        if (!p || p->FRAIS_ID != 0 || p->MONTANT <= Currency())
            return;
        f.DebutEnregistrement();
        // Counted from 1, unlike the closed items: the first id is 1000001 and the tenth 10000010,
        // again by joining texts.
        f.Texte("id", QStringLiteral("100000") + QString::number(++compteurAttente));
        f.Texte("id_frais", QStringLiteral("1000000"));
        f.Entier("id_eleve", e.ELEVE_ID);
        f.Montant("solde", p->MONTANT);
        f.Texte("paye", QStringLiteral("1"));
        f.FinEnregistrement();
    });
    int compteur = 0;
    for (const SldItemCloture &c : clotures) {
        // One number serves as the record's id and as its fee's id; it must be the one EcritFrais
        // gave to the same position of the list.
        const QString id = SldIdCloture(compteur++);
        const Currency paye = paiements.TotalPaid(c.Frais->Id, c.Eleve->ELEVE_ID);
        f.DebutEnregistrement();
        f.Texte("id", id);
        f.Texte("id_frais", id);
        f.Entier("id_eleve", c.Eleve->ELEVE_ID);
        f.Texte("communication", GetCommunicationStructuree(c.Frais->Id, c.Eleve->ELEVE_ID));
        // With 80 paid on a total of 125 the balance is -45 and the flag is off; at 125 or more
        // the balance is zero or positive and the flag is on.
        f.Montant("solde", paye - c.Total);
        f.Drapeau("paye", paye >= c.Total);
        f.FinEnregistrement();
        SldAvance(progression, ++position, maximum, titre);
    }
    return QStringLiteral("Soldes frais synchronisés");
}

bool EnvoieSoldesFrais(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    TEtapeEnvoi e = SldEtape(22, "frais_eleve", "frais_eleve.xml", "Frais", kCodeFichierSoldesFrais,
                             QStringLiteral("Envoi de la liste des frais"));
    return moteur.EnvoieTable(
        e, [&](TFichierPlateforme &f) { return EcritSoldesFrais(f, ecole, SldProgression(moteur)); });
}

// ---- childcare

QString EcritHistoriqueGarderie(TFichierPlateforme &f, TEcole &ecole, TDateTime depuis,
                                const TProgressionEcriture &progression)
{
    // The window reaches back thirty days before the given date, so presences inside it are
    // written again at each run even if they were sent before.
    const TDateTime debut = depuis - 30.0;
    const TTarifsGarderie tarifs = ecole.GetGarderies()->GetTypesGarderies()->Tarifs();
    TAllGarderiesEleveByDate presences(tarifs, QString(), debut);
    const QString titre = QStringLiteral("Création de la liste des garderies");
    for (int i = 0; i < presences.Count(); ++i) {
        const TGarderieEleve *p = presences.GetItem(i);
        f.DebutEnregistrement();
        f.Entier("id_garderie", p->Id);
        f.Entier("id_eleve", p->ELEVE_ID);
        f.Date("date_releve", p->DATE_RELEVE);
        f.Heure("time_debut", p->HEURE_ENTREE);
        f.Heure("time_fin", p->HEURE_SORTIE);
        f.Montant("cout", p->MONTANT);
        f.Texte("libelle", LibelleMomentGarderie(p->TypeGarderie));
        // "1" marks a presence and "9", further down, a deletion. Both kinds go into the same file
        // and are told apart by this element.
        f.Texte("statut", QStringLiteral("1"));
        f.FinEnregistrement();
        SldAvance(progression, i + 1, presences.Count(), titre);
    }
    // A deletion at the window's first second was sent by the run before.
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT PRESENCE_ID, DATE_SUPPRESSION FROM PRESENCES_SUPPRIMER WHERE "
                               "DATE_SUPPRESSION >= :dDepuis ORDER BY DATE_SUPPRESSION, PRESENCE_ID"));
    // With a window opening at 10:00:00 the query starts at 10:00:01, so a deletion stamped
    // 10:00:00 is left out.
    q.ParamByName(QStringLiteral("dDepuis"))
        .SetAsDateTime(TDateTime::FromDateTime(debut.ToDateTime().addSecs(1)));
    q.Open();
    const QString titreSupprimes = QStringLiteral("Envoi des repas supprimer");
    int n = 0;
    for (; !q.Eof(); q.Next()) {
        // The presence row itself is gone, so a deletion carries just the id to remove and its
        // status.
        f.DebutEnregistrement();
        f.Entier("id_garderie", q.Fields(0).AsInteger());
        f.Texte("statut", QStringLiteral("9"));
        f.FinEnregistrement();
        // The maximum is 0 because the rows are read one after the other without being counted
        // first.
        SldAvance(progression, ++n, 0, titreSupprimes);
    }
    return QStringLiteral("Historique garderie synchronisés");
}

bool EnvoieHistoriqueGarderie(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    // A blank setting becomes a zero date, which ends the step below before a file is started.
    const TDateTime depuis = moteur.Parametre(QStringLiteral("SYNCH_GARD")).trimmed().isEmpty()
                                 ? TDateTime()
                                 : TFrmSynchronisationAutomatique::TexteVersDateHeureNulle(
                                       moteur.Parametre(QStringLiteral("SYNCH_GARD")));
    if (depuis.IsZero())
        return false;
    TEtapeEnvoi e = SldEtape(42, "user_garderie", "user_garderie.xml", "user_garderie", 759,
                             QStringLiteral("Envoi de la liste des historiques de garderie"));
    // Set in this step alone; the other steps leave ModuleDate at its default.
    e.ModuleDate = 42;
    return moteur.EnvoieTable(e, [&](TFichierPlateforme &f) {
        return EcritHistoriqueGarderie(f, ecole, depuis, SldProgression(moteur));
    });
}

QString EcritSoldesGarderie(TFichierPlateforme &f, TEcole &ecole, const TProgressionEcriture &progression)
{
    // All balances are computed once before the loop. A pupil missing from the table reads as zero
    // through value(), so he still gets a record.
    const QHash<int, Currency> soldes = SoldesGarderieAnnee(ecole);
    const QString titre = QStringLiteral("Création de la liste des soldes garderie");
    const int maximum = ecole.CompteElevesFondamental();
    int position = 0;
    SldPourChaqueEleve(ecole, [&](TEleve &e) {
        // Pupils who left and those outside the fundamental classes get no record, which is why
        // the maximum comes from CompteElevesFondamental and not from the count used for meals.
        if (e.FlgSortie || !e.IsClasseFondamentale())
            return;
        f.DebutEnregistrement();
        f.Entier("id_user", e.ELEVE_ID);
        f.Texte("type_user", QStringLiteral("15"));
        f.Montant("montant", soldes.value(e.ELEVE_ID));
        // Prefix 5000 sets the childcare reference of a pupil apart from his meal reference, which
        // uses 99 with the same ELEVE_ID.
        f.Texte("communication", GetCommunicationStructuree(5000, e.ELEVE_ID));
        f.FinEnregistrement();
        SldAvance(progression, ++position, maximum, titre);
    });
    return QStringLiteral("Solde garderie synchronisés");
}

bool EnvoieSoldesGarderie(TFrmSynchronisationAutomatique &moteur, TEcole &ecole)
{
    return moteur.EnvoieTable(
        SldEtape(43, "solde_garderie", "solde_garderie.xml", "solde_garderie", 760,
                 QStringLiteral("Envoi de la liste des soldes de garderie")),
        [&](TFichierPlateforme &f) { return EcritSoldesGarderie(f, ecole, SldProgression(moteur)); });
}
