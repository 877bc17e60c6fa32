/*
 * Lends a library copy and takes it back, keeping the pupil's bill for a book for sale in step
 * with the loan. Both operations run their refusals first, then write the loan, the fee and the
 * pupil's fee row in one transaction: the money kind when a bill is touched, a plain save
 * otherwise. The lists in memory change before the commit, so each catch block puts them back by
 * hand to match the rolled-back rows. Fees are looked up in the database as well as in the year's
 * list, because another desk may have written since that list was read.
 */
#include "library/PretLivre.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/TransactionArgent.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "documents/Class_DocUsers.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_TypeFrais.h"
#include "library/Class_Bibliotheque.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <memory>
#include <optional>

namespace {

// The user document whose text starts the letter of a fee for a book.
constexpr int kPretDocumentLivre = 111;

// The year's fee of the book as stored now: the one tied to it, else an
// older one of the same title tied to no book. 0 when none.
struct PretFraisStocke
{
    int Id = 0;
    bool Lie = false;
};

// A fee tied to the book wins wherever it stands in the FRAIS_ID order; failing that, the lowest
// untied id is kept. With fee 5 (same title, no book) and fee 9 (tied to this book) the result is
// 9; with 5 and 7 both untied it is 5.
PretFraisStocke PretLitFrais(int anneeScolaire, const TLivre &livre)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT FRAIS_ID, LIVRE_ID FROM FRAIS WHERE ANNEE_SCOLAIRE = :iAnnee "
                               "AND (LIVRE_ID = :iLivre OR (LIVRE_ID IS NULL AND LIBELLE = :sTitre)) "
                               "ORDER BY FRAIS_ID"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(anneeScolaire);
    q.ParamByName(QStringLiteral("iLivre")).SetAsInteger(livre.Id);
    q.ParamByName(QStringLiteral("sTitre")).SetAsString(livre.Titre);
    q.Open();
    PretFraisStocke trouve;
    for (; !q.Eof(); q.Next()) {
        const bool lie = q.FieldByName(QStringLiteral("LIVRE_ID")).AsInteger() == livre.Id;
        if (lie)
            return {q.FieldByName(QStringLiteral("FRAIS_ID")).AsInteger(), true};
        if (trouve.Id == 0)
            trouve.Id = q.FieldByName(QStringLiteral("FRAIS_ID")).AsInteger();
    }
    return trouve;
}

// Binds iEleve only when eleveId is above 0, so a statement without that parameter must be passed
// 0, as PretAutresLignes does.
int PretCompte(const QString &sql, int fraisId, int eleveId)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    q.ParamByName(QStringLiteral("iFrais")).SetAsInteger(fraisId);
    if (eleveId > 0)
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.Open();
    return q.Eof() ? 0 : q.Fields(0).AsInteger();
}

bool PretLigneStockee(int fraisId, int eleveId)
{
    return PretCompte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FRAIS_ID = :iFrais "
                                     "AND ELEVE_ID = :iEleve"),
                      fraisId, eleveId) > 0;
}

// Any movement of the pupil's account on the fee: a payment, a reduction,
// a transfer or a cancellation all hang on the row.
bool PretMouvementsStockes(int fraisId, int eleveId)
{
    return PretCompte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_PAIEMENT WHERE FRAIS_ID = :iFrais "
                                     "AND ELEVE_ID = :iEleve"),
                      fraisId, eleveId) > 0;
}

// Counts the fee's rows for all pupils. The return calls it once the current pupil's row is
// deleted and saved, so 0 then means that nobody else is billed.
int PretAutresLignes(int fraisId)
{
    return PretCompte(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FRAIS_ID = :iFrais"), fraisId,
                      0);
}

// The year's fee of the book in memory: tied to it, else the older one by title.
TFrais *PretFraisEnMemoire(TAllFrais &frais, const TLivre &livre)
{
    // Same preference as PretLitFrais: a tied fee ends the search at once, while the first title
    // match is only remembered until the loop is over.
    TFrais *parTitre = nullptr;
    for (int i = 0; i < frais.Count(); ++i) {
        TFrais *f = frais.GetItem(i);
        if (f->ANNEE_SCOLAIRE != frais.AnneeScolaire)
            continue;
        if (f->LIVRE_ID == livre.Id)
            return f;
        if (!parTitre && f->LIVRE_ID == 0 && f->LIBELLE == livre.Titre)
            parTitre = f;
    }
    return parTitre;
}

// The later of today and the first day of the school year: with a year starting on 1 September, a
// book lent on 20 August is billed on 1 September.
TDateTime PretDateFrais(const TEcole &ecole)
{
    const TDateTime aujourdhui = Clock::Today();
    const TDateTime debut = ecole.GetDateDebutAnnee();
    return aujourdhui < debut ? debut : aujourdhui;
}

// The fee comes back unsaved and in no list; the caller adds it to the year's fees and saves it.
TFrais *PretNouveauFrais(TEcole &ecole, const TLivre &livre)
{
    auto *f = new TFrais;
    f->LIBELLE = livre.Titre;
    f->MONTANT = livre.Prix;
    f->DATE_FRAIS = PretDateFrais(ecole);
    f->ANNEE_SCOLAIRE = ecole.AnneeScolaire;
    f->LIVRE_ID = livre.Id;
    if (GlobalParams.LIV_CAT_VT > 0)
        f->CATEGORIE_ID = GlobalParams.LIV_CAT_VT;
    // The letter is filled only when the setting is on, the user documents exist and number 111 is
    // among them; otherwise the fee keeps its default type and content.
    if (GlobalParams.PRJ_DOCUSE)
        if (TDocUsers *docs = ecole.GetDocUsers())
            if (const TDocUser *doc = docs->FindById(kPretDocumentLivre)) {
                f->TYPE_DOCUMENT = kDocumentVirement;
                f->CONTENU = QString::fromLatin1(doc->GetContent());
                f->FLG_ADRESSE = doc->Adresse;
            }
    return f;
}

// A deletion rolled back leaves the item pending in `Deleted`: it goes back
// among the items so that no later save removes its row.
void PretRemetSupprime(TDistributor &liste, TBaseObject *item, qsizetype at)
{
    // Being still in `Deleted` is the sign of a pending deletion; an item that is not there is
    // left alone, which prevents inserting it twice.
    if (!item || !liste.Deleted.removeOne(item))
        return;
    // The noted position may lie past the end of the list by now, in which case the item goes
    // last.
    liste.Items.insert(qMin(at, liste.Items.size()), item);
    item->State = osNoChange;
}

} // namespace

QString MessageExemplaireRetire()
{
    return QStringLiteral("Cet exemplaire a été retiré de la bibliothèque : il ne peut plus être prêté.");
}

QString MessageNonEmprunte()
{
    return QStringLiteral("Ce numéro d'exemplaire n'a pas été emprunté par cet élève.");
}

QString MessageDejaRapporte()
{
    return QStringLiteral("Cet exemplaire a déjà été rapporté par l'élève.");
}

QString MessageQuestionFacturation()
{
    return QStringLiteral("Cette action supprime le livre qui a été facturé à l'élève.\n"
                          "Voulez-vous également supprimer la facturation liée à celui-ci ?");
}

QString MessageFacturationPayee()
{
    return QStringLiteral("Un paiement a déjà été enregistré sur le frais de ce livre pour cet élève : "
                          "la facturation est conservée.");
}

QString MessageNouveauFrais()
{
    return QStringLiteral("un nouveau frais a été généré");
}

QString MessageFraisEfface()
{
    return QStringLiteral("Le frais a été effacé");
}

TPretResultat PreteExemplaire(TEcole &ecole, TLivre &livre, TExemplaire &exemplaire, TEleve &eleve)
{
    // A withdrawn book blocks all its copies, even those that carry no mark of their own.
    if (exemplaire.Obsolete || livre.Obsolete)
        throw Exception(MessageExemplaireRetire());
    ExigeDroit({.Module = ModuleDroit::PretLivre});
    // Asked before the loan joins the pupil's list, so a user who may lend but not bill is stopped
    // with nothing to undo.
    if (livre.Achat)
        ExigeDroit(kDroitFrais);

    TEmprunts *emprunts = eleve.GetEmprunts();
    auto nouveau = std::make_unique<TEmprunt>();
    nouveau->ExemplaireNum = exemplaire.NumeroSerie;
    nouveau->DateSortie = Clock::Now();
    // The refusals come before any write; a refused loan stays ours.
    emprunts->AddEmprunt(nouveau.get());
    // The list holds the loan from here on, so the unique_ptr lets go of it; otherwise it would
    // delete an object still in the list.
    TEmprunt *emprunt = nouveau.release();

    TPretResultat r;
    r.Emprunt = emprunt;
    TAllFrais *frais = livre.Achat ? ecole.GetAllFrais() : nullptr;
    TFraisEleves2 *lignes = livre.Achat ? ecole.GetFraisEleves() : nullptr;
    TFrais *cree = nullptr;
    TFrais *relie = nullptr;
    TFraisEleve2 *ligne = nullptr;
    try {
        // A bill is money: two desks billing the same book run one after
        // the other, the second finding the first's fee.
        std::optional<TTransactionArgent> argent;
        std::optional<TSaveTransaction> simple;
        // Only one of the two optionals is filled, and tx refers to it. Both live inside the try
        // block, so they are destroyed before the catch block mends the lists.
        TSaveTransaction &tx = livre.Achat ? static_cast<TSaveTransaction &>(argent.emplace())
                                           : static_cast<TSaveTransaction &>(simple.emplace());
        tx.Track(*emprunts);
        emprunts->Save();
        if (livre.Achat) {
            tx.Track(*frais);
            tx.Track(*lignes);
            // Read again inside the transaction, because the year's list may be older than a fee
            // made at another desk. The list is searched by book or title only when the database
            // has no such fee.
            const PretFraisStocke stocke = PretLitFrais(ecole.AnneeScolaire, livre);
            TFrais *f = stocke.Id > 0 ? frais->GetFraisById(stocke.Id) : PretFraisEnMemoire(*frais, livre);
            if (stocke.Id > 0 && !f)
                // Made by another desk since the year's fees were read.
                throw Exception(QStringLiteral("Le frais de ce livre a été créé par un autre poste : "
                                               "rien n'a été enregistré, réessayez."));
            // Only a fee found by its title gets here, and both searches accept such a fee only
            // when it is tied to no book. That is why the catch block can reset LIVRE_ID to 0.
            if (f && f->LIVRE_ID != livre.Id) {
                f->LIVRE_ID = livre.Id;
                frais->Add(f);
                relie = f;
                frais->Save();
            } else if (!f) {
                f = cree = PretNouveauFrais(ecole, livre);
                frais->Add(f);
                frais->Save();
                r.FraisCree = true;
            }
            // Taken after the save, since the pupil's row below needs the stored number of a new
            // fee.
            r.FraisId = f->Id;
            // A pupil gets one row per fee: a second copy of the same book lent in the same year
            // adds no charge, and LigneCreee stays false.
            if (!PretLigneStockee(f->Id, eleve.ELEVE_ID)) {
                ligne = new TFraisEleve2;
                ligne->ELEVE_ID = eleve.ELEVE_ID;
                ligne->FRAIS_ID = f->Id;
                lignes->Add(ligne);
                lignes->Save();
                r.LigneCreee = true;
            }
        }
        tx.Commit();
    } catch (...) {
        emprunts->Items.removeOne(emprunt);
        delete emprunt;
        // `ligne` and `cree` are set only for objects made by this call, so a row or fee that
        // existed before is not deleted.
        if (ligne) {
            lignes->Items.removeOne(ligne);
            delete ligne;
        }
        if (cree) {
            frais->Items.removeOne(cree);
            delete cree;
        }
        if (relie)
            relie->LIVRE_ID = 0;
        throw;
    }
    return r;
}

TRetourResultat RetourneExemplaire(TEcole &ecole, TLivre &livre, const QString &numero, TEleve &eleve)
{
    TEmprunts *emprunts = eleve.GetEmprunts();
    // Searches this pupil's list alone, so a copy lent to somebody else is refused as not
    // borrowed.
    TEmprunt *emprunt = emprunts->FindByExemplaire(numero);
    if (!emprunt)
        throw Exception(MessageNonEmprunte());
    // A returned loan stays in the list until it is reloaded, so a second scan of the same copy is
    // caught here.
    if (!emprunt->DateEntree.IsZero())
        throw Exception(MessageDejaRapporte());
    ExigeDroit({.Module = ModuleDroit::PretLivre});

    TRetourResultat r;
    r.Emprunt = emprunt;
    TAllFrais *frais = nullptr;
    TFraisEleves2 *lignes = nullptr;
    TFrais *f = nullptr;
    TFraisEleve2 *ligne = nullptr;
    if (livre.Achat) {
        frais = ecole.GetAllFrais();
        lignes = ecole.GetFraisEleves();
        f = PretFraisEnMemoire(*frais, livre);
        ligne = f ? lignes->FindRow(f->Id, eleve.ELEVE_ID) : nullptr;
    }
    bool efface = false;
    if (ligne) {
        // Asked before the lock: nobody waits on a question left open.
        if (PretMouvementsStockes(f->Id, eleve.ELEVE_ID))
            r.Facturation = TFacturationRetour::Payee;
        else if (!AskWarning(MessageQuestionFacturation()))
            r.Facturation = TFacturationRetour::Conservee;
        else
            efface = true;
        // The fees' right is needed only to remove the bill; without it the book can still come
        // back if the bill is kept.
        if (efface)
            ExigeDroit(kDroitFrais);
    }

    // Positions are noted while the items are still in their lists, so that a rollback can put
    // them back in the same place.
    const qsizetype ligneAt = ligne ? lignes->Items.indexOf(ligne) : -1;
    const qsizetype fraisAt = f ? frais->Items.indexOf(f) : -1;
    bool fraisSupprime = false;
    try {
        std::optional<TTransactionArgent> argent;
        std::optional<TSaveTransaction> simple;
        TSaveTransaction &tx = efface ? static_cast<TSaveTransaction &>(argent.emplace())
                                      : static_cast<TSaveTransaction &>(simple.emplace());
        tx.Track(*emprunts);
        emprunts->Retour(emprunt);
        emprunts->Save();
        if (efface) {
            tx.Track(*lignes);
            tx.Track(*frais);
            // Checked a second time because a payment may have been booked while the question was
            // on screen. The refusal cancels the whole return, the loan's date included.
            if (PretMouvementsStockes(f->Id, eleve.ELEVE_ID))
                RefuseArgent(
                    QStringLiteral("Un autre poste vient d'enregistrer un paiement sur le frais de ce "
                                   "livre : rien n'a été enregistré."));
            lignes->Delete(ligne);
            lignes->Save();
            // The fee goes only with its last row: with two pupils billed, the first return leaves
            // the fee and the second removes it.
            if (PretAutresLignes(f->Id) == 0) {
                frais->Delete(f);
                // Set before the save, so that a save that throws also puts the fee back in the
                // list.
                fraisSupprime = true;
                frais->Save();
            }
        }
        tx.Commit();
    } catch (...) {
        // The loan was open when the call began, so an empty return date is its former value.
        emprunt->DateEntree = TDateTime();
        emprunt->State = osNoChange;
        if (efface) {
            PretRemetSupprime(*lignes, ligne, ligneAt);
            if (fraisSupprime)
                PretRemetSupprime(*frais, f, fraisAt);
        }
        throw;
    }
    // Reported only after the commit, so Effacee means that the rows are really gone.
    if (efface) {
        r.Facturation = TFacturationRetour::Effacee;
        r.FraisEfface = fraisSupprime;
    }
    return r;
}

// Without the library fee setting `statut` is ignored and only the pupil's mark counts. With it, a
// status outside 1 to 3, such as 0 for no library fee, gives an empty text on white.
TEtatPaiementBiblio EtatPaiementBiblio(bool fraisBiblio, int statut, bool biblioPaye)
{
    if (!fraisBiblio)
        return biblioPaye ? TEtatPaiementBiblio{QStringLiteral("OUI"), QColor(Qt::green)}
                          : TEtatPaiementBiblio{QStringLiteral("NON"), QColor(Qt::red)};
    switch (statut) {
    case 1:
        return {QStringLiteral("Non"), QColor(Qt::red)};
    case 2:
        return {QStringLiteral("En cours"), QColor(255, 128, 0)};
    case 3:
        return {QStringLiteral("Oui"), QColor(Qt::green)};
    default:
        return {QString(), QColor(Qt::white)};
    }
}
