/*
 * Offers and prints the meal account documents, for pupils and for staff. A window first
 * broadcasts its list of report titles with the choices it allows; the answer comes back with a
 * report index, a period and the persons chosen, and a switch on that index starts the right
 * document. The data are built elsewhere, and DocsCompteRepasAffiche shows either their message or
 * a preview using the pupil or staff template. Title lists and index constants must keep the same
 * order, since the index is the sole link between them.
 */
#include "meals/ui/DocumentsCompteRepas.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "documents/DocumentLayout.h"
#include "documents/ui/TRapport.h"
#include "fees/Class_Extraits.h"
#include "fees/ui/ImpressionCompte.h"
#include "meals/DocumentsCompteRepas.h"
#include "meals/ui/Frm_CompteRepas.h"
#include "meals/ui/Frm_CompteRepasPersonnel.h"
#include "meals/ui/RappelsRepas.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/WindowMessages.h"

#include <optional>

namespace {

// The common exit of the documents built in this module. `personnel` changes nothing in the data,
// it only picks which family of templates the document's model name is looked up in.
void DocsCompteRepasAffiche(const TDocumentCompte &document, bool personnel = false)
{
    // A document with a message has nothing to preview, so the message is shown and the template
    // is not built.
    if (!document.Message.isEmpty()) {
        if (document.MessageSimple)
            ShowMessage(document.Message);
        else
            ShowWarning(document.Message);
        return;
    }
    const std::unique_ptr<TRapport2> rapport =
        RapportDocumentCompte(document, personnel ? ModeleDocumentsCompteRepasPersonnel(document.Modele)
                                                  : ModeleDocumentsCompteRepas(document.Modele));
    // No report is possible even without a message; then nothing opens.
    if (rapport)
        rapport->ShowReport();
}

// The refund recap over the window's bank lines, or the year's when it has none.
void DocsCompteRepasRecap(TEcole &ecole, const QList<TTitulaireCompteRepas> &titulaires, const TExtraits *extraits,
                          TDateTime debut, TDateTime fin, bool personnel)
{
    // Declared outside the test because `extraits` may point into it until the end of the
    // function. It stays empty, and no bank lines are built for the year, when the window supplied
    // its own.
    std::optional<TExtraits> annee;
    if (!extraits)
        extraits = &annee.emplace(ecole.AnneeScolaire);
    DocsCompteRepasAffiche(ConstruitRecapRemboursementsRepas(ecole, titulaires, *extraits, debut, fin), personnel);
}

// The transfer form's boxes of the school's meal account.
void DocsCompteRepasVirement(TDocumentLayout &d, bool titre = true)
{
    // The account letter writes the heading itself, because its amount box goes between the
    // heading and these boxes; it passes false to avoid a second heading.
    if (titre)
        d.Heading(QStringLiteral("Virement"));
    d.Boxes(QStringLiteral("Compte du bénéficiaire"), QStringLiteral("CB"), 16);
    d.Boxes(QStringLiteral("BIC du bénéficiaire"), QStringLiteral("BIC"), 8);
    d.Boxes(QStringLiteral("Nom du bénéficiaire"), QStringLiteral("NOM"), 26);
    d.Boxes(QStringLiteral("Adresse"), QStringLiteral("1ADRESSE"), 26);
    d.Boxes(QStringLiteral("Code postal et localité"), QStringLiteral("2ADRESSE"), 26);
    d.Boxes(QStringLiteral("Communication"), QStringLiteral("COMMUNICATION"), 20);
}

// The built-in layouts, in their pupil or staff variant (no class, no
// organisation, the member as addressee).
QByteArray DocsCompteRepasModele(const QString &nomModele, bool personnel)
{
    // The full letterhead is the starting point, and the branches below remove or change what
    // their document does not want before handing it to the layout.
    TLetterhead ecole;
    ecole.Nom = QStringLiteral("[NomEcole]");
    ecole.Adresse = QStringLiteral("[AdresseEcole]");
    ecole.Localite = QStringLiteral("[CPEcole] [LocaliteEcole]");
    ecole.Telephone = QStringLiteral("Tél. : [TelephoneEcole]");
    QByteArray modele;
    if (nomModele == QLatin1String("DocRemboursement")) {
        // The recap is an internal list rather than a letter: only the school's name is kept.
        ecole.Adresse.clear();
        ecole.Localite.clear();
        ecole.Telephone.clear();
        ecole.Logo = false;
        TDocumentLayout d(nomModele, QStringLiteral("Récapitulatif des remboursements"));
        d.List(ecole, QStringLiteral("Année scolaire [AnneeScolaire]"));
        d.Subtitle(QStringLiteral("[MyPeriode]"));
        QList<TLayoutColumn> colonnes;
        if (personnel) {
            // The single staff column is 77 wide, the same as the pupil's name and class together
            // (55 + 22). The amount, payer and account columns therefore start at the same place
            // in both variants, and the table is 190 wide in all.
            colonnes << TLayoutColumn{QStringLiteral("Membre du personnel"), QStringLiteral("[nom]"), 77};
        } else {
            colonnes << TLayoutColumn{QStringLiteral("Élève"), QStringLiteral("[nom]"), 55}
                     << TLayoutColumn{QStringLiteral("Classe"), QStringLiteral("[classe]"), 22};
        }
        colonnes << TLayoutColumn{QStringLiteral("Montant"), QStringLiteral("[montant]"), 25, false, true}
                 << TLayoutColumn{QStringLiteral("Donneur d'ordre"), QStringLiteral("[DonneurOrdre]"), 45}
                 << TLayoutColumn{QStringLiteral("Compte"), QStringLiteral("[cptBancaire]"), 43};
        d.Table(QString(), QString(), QStringLiteral("MasterDataSet"), colonnes, 7);
        modele = d.Json();
    } else if (nomModele == QLatin1String("DocFacturer3") || nomModele == QLatin1String("DocReleverRepas")) {
        // Invoices and plain statements share the table of meals. They differ in the addressee and
        // title above it, and in the balance and transfer form below it.
        const bool factures = nomModele == QLatin1String("DocFacturer3");
        if (!factures && !personnel)
            ecole.Nom = QStringLiteral("[NomEcole][NomEcoleOfficiel]");
        TDocumentLayout d(nomModele, QStringLiteral("Relevé des repas"));
        d.Letter(QStringLiteral("MasterDataSet"), ecole);
        // Four variants: a staff invoice is addressed to the member, a pupil's invoice to the
        // paying organisation, and the two statements have no addressee, just a line naming the
        // person and one for the subtitle.
        if (factures && personnel) {
            d.Recipient({QStringLiteral("[PRENOM] [NOM]")});
            d.Paragraph(QStringLiteral("Repas facturés du [PERIODE1] au [PERIODE2]"), true);
        } else if (factures) {
            d.Recipient({QStringLiteral("[OrganismeLibelle]"), QStringLiteral("[AdresseOrganisme]"),
                         QStringLiteral("[CPOrganisme] [LocaliteOrganisme]"), QStringLiteral("[PaysOrganisme]")});
            d.Paragraph(QStringLiteral("Repas de [NOM] [PRENOM] du [PERIODE1] au [PERIODE2]"), true);
        } else if (personnel) {
            d.Paragraph(QStringLiteral("[NOM] [PRENOM] – année scolaire [AnneeScolaire]"), true);
            d.Paragraph(QStringLiteral("[NomRapportSSTitre]"));
        } else {
            d.Paragraph(QStringLiteral("[NOM] [PRENOM], [CLASSEEleve] – année scolaire [AnneeScolaire]"), true);
            d.Paragraph(QStringLiteral("Repas [NomRapportSSTitre]"));
        }
        // Three data levels are nested here: one letter per master record, its detail groups, and
        // one line per meal in SubDetailDataSet, closed by a total.
        d.Lines(QStringLiteral("DetailDataSet"), QString(), QStringLiteral("SubDetailDataSet"),
                {{QStringLiteral("Date"), QStringLiteral("[DateRepas]"), 60},
                 {QStringLiteral("Repas"), QStringLiteral("[LIBELLERepas]"), 80},
                 {QStringLiteral("Montant"), QStringLiteral("[MONTANT]"), 30, false, true}},
                {}, {QStringLiteral("Total"), QStringLiteral("[MontantTotal]")});
        // A plain statement ends with its total. Only an invoice goes on to the balance and the
        // transfer form; the pupil's also shows payments received and meals charged.
        if (factures) {
            if (personnel) {
                d.Detail(QStringLiteral("Solde de votre compte repas : [Solde]"));
            } else {
                d.Detail(QStringLiteral("Paiements reçus : [TotalPaiement]"));
                d.Detail(QStringLiteral("Repas facturés : [TotalConsomme]"));
                d.Detail(QStringLiteral("Solde : [Solde]"));
            }
            DocsCompteRepasVirement(d);
        }
        modele = d.Json();
    } else {
        // Every other model name ends here, unknown ones included, and gets the account letter:
        // headed sections with quantity, unit price and total, then place, date and transfer form.
        TDocumentLayout d(nomModele, QStringLiteral("[NomDocument]"));
        d.Letter(QStringLiteral("MasterDataSet"), ecole);
        d.Recipient({QStringLiteral("[PrenomResponsable] [NomResponsable]"), QStringLiteral("[AdresseResponsable]"),
                     QStringLiteral("[CPResponsable] [LocaliteResponsable]")});
        d.Paragraph(QStringLiteral("[NomDocument] de [nom] [prenom] [Classe]"), true);
        d.Lines(QStringLiteral("DetailDataSet"), QStringLiteral("[TitreRubrique]"),
                QStringLiteral("SubDetailDataSet"),
                {{QStringLiteral("Libellé"), QStringLiteral("[LibelleGarderie]"), 100},
                 {QStringLiteral("Qté"), QStringLiteral("[Qte]"), 20, false, true},
                 {QStringLiteral("P.U."), QStringLiteral("[PU]"), 30, false, true},
                 {QStringLiteral("Total"), QStringLiteral("[Total]"), 40, false, true}},
                {}, {});
        d.DatePlace(QStringLiteral("[LocaliteEcole], le [DateJour]."));
        // The heading is written here so that the amount can be the first box under it, hence the
        // false passed just below.
        d.Heading(QStringLiteral("Virement"));
        d.Boxes(QStringLiteral("Montant"), QStringLiteral("EURO"), 10);
        DocsCompteRepasVirement(d, false);
        modele = d.Json();
    }
    // The layout built above serves when the school has stored none of its own under this name.
    return SchoolOrBuiltInTemplate(nomModele, modele);
}

} // namespace

// The position of a title is its report index, which ImprimeRapport compares with the kDocRepas
// constants. Inserting or moving a title without changing those constants would print another
// document than the one chosen.
QStringList RapportsCompteRepas(bool fondamental)
{
    QStringList titres{QStringLiteral("Document d'approvisionnement du compte"),
                       QStringLiteral("Relevé des repas pour les élèves facturés"),
                       QStringLiteral("Relevé des repas pour les élèves internes"),
                       QStringLiteral("Relevé des repas pour les élèves externes"),
                       QStringLiteral("Relevé de compte (tous les élèves)"),
                       QStringLiteral("Facture des repas (élèves en négatif)"),
                       QStringLiteral("Document récapitulatif des remboursements")};
    // Added at the end so that the seven titles before it keep indexes 0 to 6 whether or not it is
    // present; it takes index 7 itself.
    if (fondamental)
        titres << QStringLiteral("Document d'approvisionnement du compte au fondamental");
    return titres;
}

QByteArray ModeleDocumentsCompteRepas(const QString &nomModele)
{
    return DocsCompteRepasModele(nomModele, false);
}

// The offer goes to all windows, and `Sender` tells them which one made it. Pupils, classes and a
// period can be chosen, teachers and staff cannot.
void OffreRapports(TFrmCompteRepas &fenetre)
{
    TPrintOfferMessage offre;
    offre.ChooseStudents = true;
    offre.ChooseClasses = true;
    offre.ChoosePeriod = true;
    offre.ChooseTeachers = false;
    offre.ChooseStaff = false;
    // 0 stands for no pupil preselected.
    offre.SelectedId = fenetre.Eleve() ? fenetre.Eleve()->ELEVE_ID : 0;
    offre.Reports = RapportsCompteRepas(GlobalParams.PRJ_FONDAM);
    offre.Sender = &fenetre;
    SendToAllWindows(offre);
}

// Resolves the chosen ids into pupils, those picked by name first, then those brought by their
// class.
QList<TEleve *> ListeImpressionCompteRepas(TEcole &ecole, const TPrintChoiceMessage &choix)
{
    QList<TEleve *> liste;
    // The loop goes over the addresses of the two lists so that `ids` can be compared later to
    // know which one an id came from. A pupil who has left is kept when picked by name and dropped
    // when brought by a class.
    for (const QStringList *ids : {&choix.Students, &choix.ClassStudents})
        for (const QString &id : *ids) {
            bool ok = false;
            const int eleveId = id.toInt(&ok);
            // An id that is not a number, or that the school does not know, gives null and is
            // skipped without a message.
            TEleve *eleve = ok ? ecole.GetEleveById(eleveId) : nullptr;
            // A class brings only the pupils still at school.
            if (eleve && !(ids == &choix.ClassStudents && eleve->FlgSortie))
                liste << eleve;
        }
    return liste;
}

// Sends the chosen report to its printing routine. The pupil routines below have no handler of
// their own, so this try block is what turns their exceptions into a message.
void ImprimeRapport(TFrmCompteRepas &fenetre, const TPrintChoiceMessage &choix)
{
    TEcole *ecole = fenetre.Ecole();
    if (!ecole)
        return;
    const QList<TEleve *> eleves = ListeImpressionCompteRepas(*ecole, choix);
    try {
        // The two supply letters use the same routine and differ only in its third argument, 0 or
        // 2.
        switch (choix.ReportIndex) {
        case kDocRepasApprovisionnement:
            PrintBalanceLetters(*ecole, eleves, 0, false, &fenetre);
            break;
        case kDocRepasApprovisionnementFondamental:
            PrintBalanceLetters(*ecole, eleves, 2, false, &fenetre);
            break;
        case kDocRepasReleveCompte:
        case kDocRepasFactureNegatifs:
            // One routine prints both documents, and the last argument is true for the invoice of
            // accounts in the negative.
            ImprimeReleveCompte(*ecole, eleves, choix.From, choix.To,
                                choix.ReportIndex == kDocRepasFactureNegatifs);
            break;
        case kDocRepasRecapRemboursements:
            // The window's bank lines may be null; DocsCompteRepasRecap then builds those of the
            // school year.
            ImprimeRecapRemboursements(*ecole, eleves, fenetre.Extraits(), choix.From, choix.To);
            break;
        case kDocRepasReleveFactures:
        case kDocRepasReleveInternes:
        case kDocRepasReleveExternes: {
            // The three statements differ only in which pupils they are for, so the index is
            // turned into that choice and the rest is shared.
            const TReleveRepas releve = choix.ReportIndex == kDocRepasReleveFactures   ? TReleveRepas::Factures
                                        : choix.ReportIndex == kDocRepasReleveInternes ? TReleveRepas::Internes
                                                                                       : TReleveRepas::Externes;
            DocsCompteRepasAffiche(
                ConstruitReleveRepas(*ecole, eleves, releve, choix.From, choix.To, Clock::Today()));
            break;
        }
        // An index without a matching case prints nothing and says nothing.
        default:
            break;
        }
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// RouteImpression sorts the events: the first callback makes the offer, the second prints the
// answer. Both capture the window by reference and are passed on within this call, and the result
// is handed back unchanged.
bool RouteImpressionCompteRepas(TFrmCompteRepas &fenetre, QEvent *event)
{
    return RouteImpression(
        event, [&fenetre] { OffreRapports(fenetre); },
        [&fenetre](const TPrintChoiceMessage &choix) { ImprimeRapport(fenetre, choix); });
}

void ImprimeReleveCompte(TEcole &ecole, const QList<TEleve *> &eleves, TDateTime debut, TDateTime fin,
                         bool facture)
{
    // An account holder is a pair of pupil and staff member with one side set. Wrapping the pupils
    // this way lets the same builder serve both kinds of account.
    QList<TTitulaireCompteRepas> titulaires;
    for (TEleve *eleve : eleves)
        titulaires << TTitulaireCompteRepas{eleve, nullptr};
    DocsCompteRepasAffiche(ConstruitReleveCompteRepas(ecole, titulaires, debut, fin, facture, Clock::Today()));
}

// Exceptions are left to the caller here, whereas the staff counterpart catches them itself.
void ImprimeRecapRemboursements(TEcole &ecole, const QList<TEleve *> &eleves, const TExtraits *extraits,
                                TDateTime debut, TDateTime fin)
{
    QList<TTitulaireCompteRepas> titulaires;
    for (TEleve *eleve : eleves)
        titulaires << TTitulaireCompteRepas{eleve, nullptr};
    DocsCompteRepasRecap(ecole, titulaires, extraits, debut, fin, false);
}

// As for the pupils, the position of a title is its index, matched here with the kDocPersonnel
// constants in ImprimeRapportPersonnel. There is no optional title, so the list is the same for
// every school.
QStringList RapportsCompteRepasPersonnel()
{
    return {QStringLiteral("Document d'approvisionnement du compte"),
            QStringLiteral("Relevé des repas pour le personnel"),
            QStringLiteral("Facture"),
            QStringLiteral("Relevé de compte (tous le personnel)"),
            QStringLiteral("Facture des repas (personnel en négatif)"),
            QStringLiteral("Document récapitulatif des remboursements")};
}

QByteArray ModeleDocumentsCompteRepasPersonnel(const QString &nomModele)
{
    return DocsCompteRepasModele(nomModele, true);
}

// Staff arrive as objects in the selection, not as ids, so nothing has to be looked up in the
// school.
QList<TPersonnel *> ListeImpressionCompteRepasPersonnel(const TPrintChoiceMessage &choix)
{
    QList<TPersonnel *> liste;
    // The cast gives null for an entry that is not a staff member, and such entries are skipped. A
    // member selected twice is kept once, at the first position.
    for (const auto &ligne : choix.Selection)
        if (auto *membre = dynamic_cast<TPersonnel *>(ligne.second); membre && !liste.contains(membre))
            liste << membre;
    return liste;
}

// The staff counterpart of OffreRapports: a period and staff members can be chosen, pupils,
// classes and teachers cannot.
void OffreRapportsPersonnel(TFrmCompteRepasPersonnel &fenetre)
{
    TPrintOfferMessage offre;
    offre.ChooseStudents = false;
    offre.ChooseClasses = false;
    offre.ChoosePeriod = true;
    offre.ChooseTeachers = false;
    offre.ChooseStaff = true;
    // As in the pupil offer, 0 means that nobody is preselected.
    offre.SelectedId = fenetre.Personnel() ? fenetre.Personnel()->Id : 0;
    offre.Reports = RapportsCompteRepasPersonnel();
    offre.Sender = &fenetre;
    SendToAllWindows(offre);
}

void ImprimeRapportPersonnel(TFrmCompteRepasPersonnel &fenetre, const TPrintChoiceMessage &choix)
{
    // The period must be stored in the window before the switch, because the printing methods
    // called below receive only the list of members and, for one of them, a flag. Without this
    // step they would not get the dates just chosen.
    fenetre.SetPeriodeImpression(choix.From, choix.To);
    const QList<TPersonnel *> personnels = ListeImpressionCompteRepasPersonnel(choix);
    switch (choix.ReportIndex) {
    case kDocPersonnelApprovisionnement:
        fenetre.ImprimeApprovisionnement(personnels);
        break;
    case kDocPersonnelReleveRepas:
        fenetre.ImprimeReleveRepas(personnels);
        break;
    case kDocPersonnelFacture:
        fenetre.ImprimeFacture(personnels);
        break;
    case kDocPersonnelReleveCompte:
    case kDocPersonnelFactureNegatifs:
        // The statement and the invoice of negative accounts share one method, told apart by the
        // flag, as on the pupil side.
        fenetre.ImprimeReleveCompte(personnels, choix.ReportIndex == kDocPersonnelFactureNegatifs);
        break;
    case kDocPersonnelRecapRemboursements:
        fenetre.ImprimeRecapRemboursements(personnels);
        break;
    default:
        break;
    }
}

// Same routing as for the pupil window, with the staff offer and the staff switch as callbacks.
bool RouteImpressionCompteRepasPersonnel(TFrmCompteRepasPersonnel &fenetre, QEvent *event)
{
    return RouteImpression(
        event, [&fenetre] { OffreRapportsPersonnel(fenetre); },
        [&fenetre](const TPrintChoiceMessage &choix) { ImprimeRapportPersonnel(fenetre, choix); });
}

// `factures` selects the invoice rather than the plain statement. Building and previewing both
// happen inside the try block, so a failure in either ends in a message and does not reach the
// window.
void ImprimeReleveRepasPersonnel(TEcole &ecole, const QList<TPersonnel *> &personnels, bool factures,
                                 TDateTime debut, TDateTime fin)
{
    try {
        // The final true asks for the staff templates; left at its default, the document would be
        // laid out with the pupil ones.
        DocsCompteRepasAffiche(ConstruitReleveRepasPersonnel(ecole, personnels, factures, debut, fin, Clock::Today()),
                               true);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void ImprimeReleveComptePersonnel(TEcole &ecole, const QList<TPersonnel *> &personnels, TDateTime debut,
                                  TDateTime fin, bool facture)
{
    // The members fill the second half of the pair and leave the pupil null, the reverse of the
    // pupil lists.
    QList<TTitulaireCompteRepas> titulaires;
    for (TPersonnel *membre : personnels)
        titulaires << TTitulaireCompteRepas{nullptr, membre};
    try {
        // This is the same builder as for pupils, so a change in it affects both kinds of account;
        // only the holders and the staff template flag differ.
        DocsCompteRepasAffiche(ConstruitReleveCompteRepas(ecole, titulaires, debut, fin, facture, Clock::Today()),
                               true);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// A null `extraits` is accepted and replaced by the bank lines of the school year inside
// DocsCompteRepasRecap.
void ImprimeRecapRemboursementsPersonnel(TEcole &ecole, const QList<TPersonnel *> &personnels,
                                         const TExtraits *extraits, TDateTime debut, TDateTime fin)
{
    QList<TTitulaireCompteRepas> titulaires;
    for (TPersonnel *membre : personnels)
        titulaires << TTitulaireCompteRepas{nullptr, membre};
    try {
        // The call stays inside the try block because it may also have to build the year's bank
        // lines, and a failure there is then reported like one in the document itself.
        DocsCompteRepasRecap(ecole, titulaires, extraits, debut, fin, true);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}
