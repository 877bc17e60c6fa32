/*
 * Builds the closing statement, the supply letter and the reminder recap as trees of named values.
 * Each builder walks the requested pupils, fills one node per pupil, adds the school's header
 * values to the document, and ends with PrepareMiseEnPageReleve, once the tree is complete.
 * Amounts come from the pupil's movements combined with the fee collections. A balance is paid
 * minus due, so a negative one means that the pupil still owes money; some printed values drop the
 * sign.
 */
#include "fees/DocumentsCloture.h"

#include "core/Database.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/DateRoutines.h"
#include "core/base/NumberRoutines.h"
#include "documents/Class_DocUsers.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/CompteIndividuel.h"
#include "fees/RelevesCompte.h"
#include "fees/SoldesFrais.h"
#include "fees/TextesDemande.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QHash>

const QString kApproAucuneInformation = QStringLiteral("Aucune information à imprimer");

namespace {

Currency AbsCloture(Currency c)
{
    return c < Currency() ? -c : c;
}

// A null string leaves the value out of the node, whereas an empty one would be written. Payments
// on no fee rely on this to have no amount due.
void LigneCloture(TNoeudDocumentCompte &section, const QString &libelle, const QString &du, const QString &paye)
{
    TNoeudDocumentCompte &l = section.Ajoute(libelle);
    SetNodeValue(l, QStringLiteral("LIBELLE"), libelle);
    if (!du.isNull())
        SetNodeValue(l, QStringLiteral("MONTANTDU"), du);
    if (!paye.isNull())
        SetNodeValue(l, QStringLiteral("MONTANTPAYE"), paye);
}

// The sections of a pupil in their order, each made with its first line.
struct TSectionsCloture
{
    // Refers to the caller's node, so it must not be used once that node has been moved into the
    // document.
    TNoeudDocumentCompte &eleve;

    TNoeudDocumentCompte &Section(const QString &titre, const QStringList &colonnes = {})
    {
        // Sections are found by title, so fees from different loops end up under the same heading.
        // The section order is that of the first calls, and colonnes counts only in the call that
        // creates the section.
        for (TNoeudDocumentCompte &s : eleve.Enfants)
            if (s.Texte == titre)
                return s;
        TNoeudDocumentCompte &s = eleve.Ajoute(titre);
        SetNodeValue(s, QStringLiteral("TYPE_FRAIS"), titre);
        // colonnes holds name and value in turn: four strings give two values. A last name without
        // a value is ignored.
        for (int i = 0; i + 1 < colonnes.size(); i += 2)
            SetNodeValue(s, colonnes[i], colonnes[i + 1]);
        return s;
    }
};

// The closing's due of a fee of several years paid in instalments: the
// instalments of the years that what was paid reaches.
Currency DuCloture(const TFrais &f, Currency du, Currency paye)
{
    // Only a fee that is both spread over years and paid in instalments is treated below; any
    // other keeps the due it came with.
    if (!f.IsPluriannuel() || !f.IsEtale())
        return du;
    const Currency a1 = f.GetMontantEtaleAnnee1(), a2 = f.GetMontantEtaleAnnee2(), a3 = f.GetMontantEtaleAnnee3();
    // The bounds are inclusive. With instalments of 40, 30 and 30, 0 or 40 paid gives a due of 40,
    // 55 paid gives 70, 90 paid gives 100, and 120 paid falls through to du.
    if (paye <= a1)
        return a1;
    if (paye <= a1 + a2)
        return a1 + a2;
    if (paye <= a1 + a2 + a3)
        return a1 + a2 + a3;
    return du;
}

// The letter fields of the supply and recap documents.
void ValeursLettreCloture(TNoeudDocumentCompte &n, TEleve &e, TEcole &ecole)
{
    const tAdresseEleve adresse = e.GetAdresse();
    SetNodeValue(n, QStringLiteral("Classe"), e.Classe ? e.Classe->GetLibelle() : QString());
    SetNodeValue(n, QStringLiteral("Nom"), e.GetNomMajuscule());
    SetNodeValue(n, QStringLiteral("Prenom"), e.PRENOM);
    SetNodeValue(n, QStringLiteral("Adresse"), e.GetAdresseComplete());
    SetNodeValue(n, QStringLiteral("CodePostal"), adresse.CODE_POSTAL);
    SetNodeValue(n, QStringLiteral("Localite"), adresse.LOCALITE);
    SetNodeValue(n, QStringLiteral("AnneeScolaire"), ecole.GetLibelleAnneeScolaire());
    // NomResponsable, PrenomResponsable, PaysResponsable and Sexe come with
    // the addressee block.
    SetDestinataire(n, e);
}

// One unpaid fee with one of the pupil's rows for it. The pointers belong to the school's
// collections and must not outlive them.
struct TImpayeCloture
{
    TFrais *frais;
    TFraisEleve2 *ligne;
    Currency solde;
};

// Groups the pupil's rows by fee first, then walks the school's fees, so the result follows the
// order of the fee collection and not that of the rows.
QList<TImpayeCloture> ImpayesCloture(TEcole &ecole, int eleveId, const TMouvementsEleve &m)
{
    QHash<int, QList<TFraisEleve2 *>> parFrais;
    for (TFraisEleve2 *r : ecole.GetFraisEleves()->RowsOfPupil(eleveId))
        if (r->ELEVE_ID == eleveId)
            parFrais[r->FRAIS_ID].append(r);
    QList<TImpayeCloture> liste;
    if (parFrais.isEmpty())
        return liste;
    const TAllFrais &frais = *ecole.GetAllFrais();
    const TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
    for (int i = 0; i < frais.Count(); ++i) {
        TFrais *f = frais.GetItem(i);
        const auto it = parFrais.constFind(f->Id);
        if (it == parFrais.cend())
            continue;
        const Currency solde = paiements.BalanceOfPaid(*f, m.Paye(f->Id), frais);
        // A fee of 50 with 20 paid has a balance of -30 and is listed; a settled or overpaid fee
        // is not. A fee with two rows gives two entries with the same balance, because each row
        // carries its own reminder dates.
        if (solde < Currency())
            for (TFraisEleve2 *r : *it)
                liste.append({f, r, solde});
    }
    return liste;
}

} // namespace

TDocumentCompte ConstruitCloture(const TDemandeDocument &d)
{
    TDocumentCompte doc;
    doc.NomRapport = QStringLiteral("Document de clôture de compte");
    doc.Modele = QStringLiteral("DocCloture");
    doc.Logo = true;
    TEcole &ecole = *d.Ecole;
    const int annee = ecole.AnneeScolaire;
    const QStringList colonnes = {QStringLiteral("TitreMontantDu"), QStringLiteral("Montant dû"),
                                  QStringLiteral("TitreMontantPaye"), QStringLiteral("Montant payé")};
    TListeFraisCompte liste;
    QList<QPair<QString, TPaiementEleve *>> autres;
    for (const TEntreeDocument &entree : d.Entrees) {
        TEleve &e = *entree.Eleve;
        const int id = e.ELEVE_ID;
        const TMouvementsEleve m(ecole, id);
        TNoeudDocumentCompte n;
        // The node is built outside the document and added at the end of the loop, because whether
        // the pupil has any fee is known only then.
        n.Texte = e.GetNomMajuscule();
        ValeursEleveReleve(n, e, d);
        TSectionsCloture s{n};
        // du and paye make up the balance, while a collects the arrears, which stay out of both.
        Currency du, paye, a;
        int nbFrais = 0;
        bool arrieres = false;
        QList<TFrais *> fraisArrieres;

        ListFeesInPeriod(ecole, id, liste, true, d.Debut, d.Fin);
        for (const auto &[texte, f] : liste) {
            ++nbFrais;
            // Arrears are set aside to be printed after the other fees. They still count in
            // nbFrais, so a pupil who has nothing else gets a statement.
            if (EstFraisArriere(*f)) {
                fraisArrieres.append(f);
                continue;
            }
            // Reductions lower the due here instead of counting as money paid: a fee of 100 with
            // 20 of reduction and 50 paid prints 80 due and 50 paid, which leaves the same 30 to
            // pay.
            const Currency p = m.PayeSansReductions(f->Id);
            const Currency dd = DuCloture(*f, f->MONTANT - m.Reductions(f->Id), p);
            LigneCloture(s.Section(QStringLiteral("Frais obligatoires"), colonnes), f->LIBELLE, FormatMontant00(dd), FormatMontant00(p));
            du += dd;
            paye += p;
        }
        ListFeesInPeriod(ecole, id, liste, false, d.Debut, d.Fin);
        for (const auto &[texte, f] : liste) {
            ++nbFrais;
            const Currency p = m.Paye(f->Id);
            // Optional fees print their full amount as due, without the separate treatment of
            // reductions used for the mandatory ones.
            LigneCloture(s.Section(QStringLiteral("Frais facultatifs")), f->LIBELLE, FormatMontant00(f->MONTANT), FormatMontant00(p));
            du += f->MONTANT;
            paye += p;
        }
        for (TFrais *f : FraisAItemsEleve(ecole, id)) {
            ++nbFrais;
            // The due of such a fee is the total of the pupil's own lines, not the fee's MONTANT.
            const Currency dd = ecole.GetFraisItemsEleves()->TotalAmount(f->Id, id, f->TYPE_ADAPTATIF);
            const Currency p = m.Paye(f->Id);
            // These fees join the section of their kind, or open it when the loops above had none
            // to put there.
            TNoeudDocumentCompte &sec = f->FLG_FALCULTATIF ? s.Section(QStringLiteral("Frais facultatifs"))
                                                     : s.Section(QStringLiteral("Frais obligatoires"), colonnes);
            TNoeudDocumentCompte &l = sec.Ajoute(f->LIBELLE);
            SetNodeValue(l, QStringLiteral("LIBELLE"), f->LIBELLE);
            SetNodeValue(l, QStringLiteral("MONTANTDU"), FormatMontant00(dd));
            SetNodeValue(l, QStringLiteral("MONTANTPaye"), FormatMontant00(p));
            // Due minus paid, so a positive value is still owed: the opposite sign to the account
            // balance further down.
            SetNodeValue(l, QStringLiteral("BalanceTotal"), FormatMontant00(dd - p));
            du += dd;
            paye += p;
        }
        for (TFrais *f : fraisArrieres) {
            LigneCloture(s.Section(QStringLiteral("Arriérés")), f->LIBELLE, FormatMontant00(f->MONTANT), FormatMontant00(m.Paye(f->Id)));
            a += f->MONTANT;
            // Kept beside the sum because arrears can exist while their amounts add up to zero.
            arrieres = true;
        }
        ListOtherPayments(ecole, id, autres);
        for (const auto &[texte, p] : autres) {
            LigneCloture(s.Section(QStringLiteral("Paiements")), texte, QString(), FormatMontant00(p->MONTANT));
            // Money on no fee still counts in the pupil's favour, and a negative movement lowers
            // the total paid.
            paye += p->MONTANT;
        }
        // With 180 due and 150 paid, b is -30: it goes in the due column with its sign, and
        // ISNEGATIF is 1. An exact zero goes in the paid column as not negative.
        const Currency b = paye - du;
        TNoeudDocumentCompte &total = s.Section(QStringLiteral("TOTAL")).Ajoute(QStringLiteral("Total"));
        SetNodeValue(total, QStringLiteral("LIBELLE"), QStringLiteral("Balance de votre compte"));
        SetNodeValue(total, b >= Currency() ? QStringLiteral("MONTANTPAYE") : QStringLiteral("MONTANTDU"), FormatMontant00(b));
        SetNodeValue(n, QStringLiteral("ISNEGATIF"), b >= Currency() ? QStringLiteral("0") : QStringLiteral("1"));

        // The balance, the total paid, the arrears and the class level are handed to TexteCloture,
        // which returns the text for the letter. A pupil without a class has level 0.
        TEntreeDemande entreeTexte;
        entreeTexte.S = b;
        entreeTexte.P = paye;
        entreeTexte.A = a;
        entreeTexte.Arrieres = arrieres;
        entreeTexte.Niveau = e.Classe ? e.Classe->Niveau : 0;
        entreeTexte.Compte = d.Entete.CompteVirement;
        entreeTexte.Communication = CommunicationCode(kCodeCommunicationProvision, id);
        entreeTexte.CommunicationAnnee = CommunicationCode(CodeCommunicationAnnee(annee), id);
        const TTexteDemande texte = TexteCloture(d.TypeTexte, entreeTexte);
        // Both values are written only when they apply, so otherwise the node does not have them
        // at all.
        if (texte.TexteComp)
            SetNodeValue(n, QStringLiteral("TexteComp"), QStringLiteral("1"));
        if (texte.Complementaire)
            SetNodeValue(n, QStringLiteral("TexteComplementaire"), texte.TexteComplementaire);

        // When the statement is for the pupil, the addressee fields take the pupil's own name, and
        // the class code stands in place of the address.
        if (d.PourEleve) {
            SetNodeValue(n, QStringLiteral("IsMajeur"), QStringLiteral("2"));
            SetNodeValue(n, QStringLiteral("NomResponsable"), e.GetNomMajuscule());
            SetNodeValue(n, QStringLiteral("PrenomResponsable"), e.PRENOM);
            SetNodeValue(n, QStringLiteral("AdresseResponsable"),
                         e.Classe ? e.Classe->GetCodeEtSousClasse() : QString());
            SetNodeValue(n, QStringLiteral("Salutation"), QStringLiteral("Monsieur"));
        } else
            SetDestinataire(n, e);
        // A pupil without any fee in the period is left out, even one with payments on no fee.
        // Moving n is fine here because neither it nor s is used afterwards.
        if (nbFrais > 0)
            doc.Eleves.push_back(std::move(n));
    }
    SetEnteteEcole(doc.Variables, d.Entete);
    SetNodeValue(doc.Variables, QStringLiteral("DateJour"), FormatDateShort(d.Aujourdhui));
    SetNodeValue(doc.Variables, QStringLiteral("TexteRemboursement"), TexteRemboursementCloture());
    if (doc.Eleves.empty())
        doc.Message = kReleveAucunFrais;
    PrepareMiseEnPageReleve(doc);
    return doc;
}

TLettreApprovisionnement ChargeLettreApprovisionnement(bool moduleDocumentsUtilisateur)
{
    return ChargeLettreDocument(moduleDocumentsUtilisateur, kDocUserApprovisionnement,
                                QStringLiteral("FRAISAPPRO"));
}

TLettreApprovisionnement ChargeLettreDocument(bool moduleDocumentsUtilisateur, int docUserId,
                                              const QString &codeDoc)
{
    TLettreApprovisionnement l;
    // The user's own document comes first. When the module is off or the document is not found,
    // the letter is read from DOCUMENTS by its code.
    if (moduleDocumentsUtilisateur) {
        TDocUsers documents;
        if (const TDocUser *doc = documents.FindById(docUserId)) {
            l.Contenu = doc->GetContent();
            l.Adresse = doc->Adresse;
            l.Trouvee = true;
            return l;
        }
    }
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT CONTENU, FLG_ADRESSE FROM DOCUMENTS WHERE CODE_DOC = :sCode"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(codeDoc);
    q.Open();
    // Only the first row is read. Without one, Trouvee keeps its default and the caller gets a
    // letter without content.
    if (!q.Eof()) {
        // The text becomes UTF-8 bytes here, while the user's document above supplies its content
        // directly.
        l.Contenu = q.FieldByName(QStringLiteral("CONTENU")).AsString().toUtf8();
        l.Adresse = q.FieldByName(QStringLiteral("FLG_ADRESSE")).AsInteger() == 1;
        l.Trouvee = true;
    }
    return l;
}

TDocumentCompte ConstruitApprovisionnement(const TDemandeDocument &d, const TLettreApprovisionnement &lettre,
                                           int provision)
{
    TDocumentCompte doc;
    doc.NomRapport = QStringLiteral("Document d'approvisionnement");
    doc.Modele = QStringLiteral("DocApprovisionement");
    doc.Logo = true;
    // Returns before the layout step, with only a message in the document.
    if (d.Entrees.isEmpty()) {
        doc.Message = kApproAucuneInformation;
        doc.MessageSimple = true;
        return doc;
    }
    TEcole &ecole = *d.Ecole;
    // The same letter for every pupil; without one the form still prints.
    doc.Rtf.append(lettre.Contenu);
    for (const TEntreeDocument &entree : d.Entrees) {
        TEleve &e = *entree.Eleve;
        TNoeudDocumentCompte &n = doc.AjouteEleve(e.Classe ? e.Classe->GetLibelle() : QString());
        ValeursLettreCloture(n, e, ecole);
        SetNodeValue(n, QStringLiteral("DateJour"), FormatDateShort(d.Aujourdhui));
        SetNodeValue(n, QStringLiteral("COORDONNEE"), lettre.Adresse ? QStringLiteral("1") : QStringLiteral("0"));
        // provision is a whole amount in the currency unit, the same for all pupils; with 0 or
        // less the boxes stay empty, to be filled in by hand.
        SetAmountBoxesOnReportNode(QStringLiteral("EURO"), Currency::FromInt(provision), n, 10,
                                   TCasesMontant::VidesSiNonPositif);
        // The payment reference is built from the pupil's id, so it belongs on the pupil's node,
        // while the bank slip data below is shared by the whole document.
        SetCommunication(n, CommunicationCode(kCodeCommunicationProvision, e.ELEVE_ID));
    }
    SetBulletinVirement(doc.Variables, d.Entete);
    SetEnteteEcole(doc.Variables, d.Entete);
    SetNodeValue(doc.Variables, QStringLiteral("DateJour"), FormatDateShort(d.Aujourdhui));
    PrepareMiseEnPageReleve(doc);
    return doc;
}

void ListUnpaidFees(TEcole &ecole, int eleveId, QList<QPair<QString, TFrais *>> &list)
{
    list.clear();
    const TMouvementsEleve m(ecole, eleveId);
    // The text of each pair is the signed balance, so it is negative, and a fee appears once for
    // each row that the pupil has of it.
    for (const TImpayeCloture &i : ImpayesCloture(ecole, eleveId, m))
        list.append({FormatMontantCourt(i.solde), i.frais});
}

TDocumentCompte ConstruitRecapRappels(const TDemandeDocument &d)
{
    TDocumentCompte doc;
    doc.NomRapport = QStringLiteral("Document de rappel");
    doc.Modele = QStringLiteral("DocFraisGlobal");
    doc.Logo = true;
    TEcole &ecole = *d.Ecole;
    // Computed once for the whole school before the loop, then looked up by pupil.
    const QHash<int, TCompteFrais> comptes = ComptesFrais(TCollectionsFrais::Of(ecole));
    const QString jour = FormatDateLong(d.Aujourdhui);
    TListePaiementsCompte paiements;
    const QString reportAnnee = QStringLiteral("Transfert de l'année précédente");
    for (const TEntreeDocument &entree : d.Entrees) {
        TEleve &e = *entree.Eleve;
        const int id = e.ELEVE_ID;
        const TMouvementsEleve m(ecole, id);
        TNoeudDocumentCompte &n = doc.AjouteEleve(e.Classe ? e.Classe->GetLibelle() : QString());
        ValeursLettreCloture(n, e, ecole);
        SetNodeValue(n, QStringLiteral("DateJour"), jour);
        Currency montants, payes;
        for (const TImpayeCloture &i : ImpayesCloture(ecole, id, m)) {
            const TFrais &f = *i.frais;
            TNoeudDocumentCompte &fn = n.Ajoute(f.LIBELLE);
            // Each reminder text becomes a child of the fee's node, so a fee always has at least
            // one line below it.
            const auto rappel = [&fn](const QString &texte) {
                SetNodeValue(fn.Ajoute(texte), QStringLiteral("LibelleRappel"), texte);
            };
            // The first reminder writes a line whether it was printed or not; the second and third
            // write one only when they have a date.
            if (i.ligne->DATE_RAPPEL1.IsZero())
                rappel(QStringLiteral("Aucun rappel imprimé"));
            else
                rappel(QStringLiteral("1er rappel imprimé le :") + FormatDateShort(i.ligne->DATE_RAPPEL1));
            if (!i.ligne->DATE_RAPPEL2.IsZero())
                rappel(QStringLiteral("2er rappel imprimé le :") + FormatDateShort(i.ligne->DATE_RAPPEL2));
            if (!i.ligne->DATE_RAPPEL3.IsZero())
                rappel(QStringLiteral("3er rappel imprimé le :") + FormatDateShort(i.ligne->DATE_RAPPEL3));
            const Currency paye = m.Paye(f.Id);
            SetNodeValue(fn, QStringLiteral("Libelle"), f.LIBELLE);
            SetNodeValue(fn, QStringLiteral("Montant"), FormatMonnaie(f.MONTANT));
            if (f.DATE_ECHEANCE.Value() > 0)
                SetNodeValue(fn, QStringLiteral("DateEcheance"), FormatDateShort(f.DATE_ECHEANCE));
            SetNodeValue(fn, QStringLiteral("MontantPayer"), FormatMonnaie(paye));
            // The balances listed here are negative, and the remaining amount is printed without
            // its sign.
            SetNodeValue(fn, QStringLiteral("RestantAPayer"), FormatMonnaie(AbsCloture(i.solde)));
            payes += paye;
            montants += f.MONTANT;
        }
        ListUnallocatedInPeriod(ecole, id, paiements, d.Debut, d.Fin);
        for (const auto &[texte, p] : paiements) {
            if (p->MONTANT.IsZero())
                continue;
            // A carry-over is recognised by the exact text of its remark, which affects only the
            // label. Another negative movement prints its own remark, and another positive one the
            // general label.
            const bool report = p->REMARQUE == reportAnnee;
            if (p->MONTANT < Currency()) {
                const QString libelle =
                    report ? QStringLiteral("Montant impayé de l’année scolaire précédente") : p->REMARQUE;
                TNoeudDocumentCompte &l = n.Ajoute(libelle);
                SetNodeValue(l, QStringLiteral("LIBELLE"), libelle);
                SetNodeValue(l, QStringLiteral("Montant"), FormatMonnaie(-p->MONTANT));
                // A debt on no fee is added to the amounts due, with its sign turned, instead of
                // being taken off the payments.
                montants += -p->MONTANT;
            } else {
                const QString libelle = report ? QStringLiteral("Montant trop-perçu de l’année scolaire précédente")
                                               : QStringLiteral("Autres paiements");
                TNoeudDocumentCompte &l = n.Ajoute(libelle);
                SetNodeValue(l, QStringLiteral("LIBELLE"), libelle);
                SetNodeValue(l, QStringLiteral("MontantPayer"), FormatMonnaie(p->MONTANT));
                payes += p->MONTANT;
            }
        }
        // The totals sit on the pupil's last line, so they must wait for both loops. A fee of 50
        // with 20 paid and a carried debt of 40 gives 90 due, 20 paid and 70 to pay. A pupil
        // without lines gets no totals.
        if (!n.Enfants.empty()) {
            TNoeudDocumentCompte &derniere = n.Enfants.back();
            SetNodeValue(derniere, QStringLiteral("TotalAPayer"), FormatMonnaie(AbsCloture(montants - payes)));
            SetNodeValue(derniere, QStringLiteral("TotalMontant"), FormatMonnaie(montants));
            SetNodeValue(derniere, QStringLiteral("TotalPayer"), FormatMonnaie(payes));
        }
        SetNodeValue(n, QStringLiteral("COORDONNEE"), QStringLiteral("1"));
        // This amount comes from the account computed by ComptesFrais and not from the totals
        // above. A pupil missing from that table gets a default-constructed account.
        SetNodeValue(n, QStringLiteral("MontantRestant"), TexteMontantCases(AbsCloture(comptes.value(id).Solde)));
    }
    SetEnteteEcole(doc.Variables, d.Entete);
    SetNodeValue(doc.Variables, QStringLiteral("DateJour"), jour);
    PrepareMiseEnPageReleve(doc);
    return doc;
}
