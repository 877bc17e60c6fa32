/*
 * Supplies the report templates of the meal orders and puts their documents on screen.
 * ModeleCommandeRepas turns a template name into layout JSON, and AfficheDocumentCommandeRepas
 * joins such a template to a document's data and previews it. The bracketed fields and data set
 * names in the layouts are the link between the two, so they have to agree with what the data
 * provides. The remaining functions ask for a service number, start the kitchen documents and
 * export the boarders' attendance, telling the user the outcome.
 */
#include "meals/ui/DocumentsCommandeRepas.h"

#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/DocumentLayout.h"
#include "documents/DonneesRapport.h"
#include "documents/ui/TRapport.h"
#include "fees/ui/ImpressionCompte.h"
#include "meals/ui/Frm_NumService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The letterhead of these lists is the school's name alone, without logo; the bracketed name is a
// report field, not literal text.
TLetterhead DocumentsCommandeEntete()
{
    TLetterhead ecole;
    ecole.Nom = QStringLiteral("[NomEcole]");
    ecole.Logo = false;
    return ecole;
}

QJsonObject DocumentsCommandeMemo(const QString &nom, const QString &texte, double x, double w, double h, bool gras,
                                  bool cadre)
{
    // The vertical position is fixed at 0, so a memo starts at the top of the band that holds it.
    QJsonObject m{{QStringLiteral("type"), QStringLiteral("memo")},
                  {QStringLiteral("name"), nom},
                  {QStringLiteral("x"), x},
                  {QStringLiteral("y"), 0},
                  {QStringLiteral("width"), w},
                  {QStringLiteral("height"), h},
                  {QStringLiteral("text"), texte},
                  {QStringLiteral("font"), QJsonObject{{QStringLiteral("family"), QStringLiteral("Liberation Sans")},
                                                       {QStringLiteral("size"), 9.5},
                                                       {QStringLiteral("bold"), gras}}},
                  {QStringLiteral("valign"), QStringLiteral("center")}};
    // The frame key is added only on request; without it the object says nothing about a frame.
    if (cadre)
        m.insert(QStringLiteral("frame"), QJsonObject{{QStringLiteral("sides"), QStringLiteral("all")}});
    return m;
}

// The refectory list has a third level: the table's rows become the pupils
// (SubDetailDataSet) under a meal heading (DetailDataSet).
QByteArray DocumentsCommandeRefectoire(const QByteArray &json, double largeur)
{
    // Bands [A, detailData, B] become [A, detailData for the meal, subDetailData for the pupils,
    // B]. Only the first page is changed.
    QJsonObject racine = QJsonDocument::fromJson(json).object();
    QJsonArray pages = racine.value(QStringLiteral("pages")).toArray();
    // Qt's JSON getters return copies, so each changed level has to be put back into its parent:
    // band, bands, page, pages, root. Leaving out one of these steps would lose the change.
    QJsonObject page = pages.at(0).toObject();
    QJsonArray bandes = page.value(QStringLiteral("bands")).toArray();
    for (qsizetype i = 0; i < bandes.size(); ++i) {
        QJsonObject b = bandes.at(i).toObject();
        if (b.value(QStringLiteral("type")).toString() != QLatin1String("detailData"))
            continue;
        // Type, name and data set change together; the columns already laid out in the band stay
        // as they were and now print one line per pupil.
        b.insert(QStringLiteral("type"), QStringLiteral("subDetailData"));
        b.insert(QStringLiteral("name"), QStringLiteral("SubDetailData1"));
        b.insert(QStringLiteral("dataset"), QStringLiteral("SubDetailDataSet"));
        bandes.replace(i, b);
        const QJsonObject repas{
            {QStringLiteral("type"), QStringLiteral("detailData")},
            {QStringLiteral("name"), QStringLiteral("DetailData1")},
            {QStringLiteral("height"), 20},
            {QStringLiteral("dataset"), QStringLiteral("DetailDataSet")},
            {QStringLiteral("views"),
             QJsonArray{DocumentsCommandeMemo(QStringLiteral("NomRepas"), QStringLiteral("[NomRepas]"), 0, largeur,
                                              20, true, false)}}};
        // Inserting at the same index pushes the converted band to i + 1, which puts the meal
        // heading directly before its pupils.
        bandes.insert(i, repas);
        // Only the first detail band is converted, and the array has just grown, so the loop ends
        // here.
        break;
    }
    page.insert(QStringLiteral("bands"), bandes);
    pages.replace(0, page);
    racine.insert(QStringLiteral("pages"), pages);
    return QJsonDocument(racine).toJson(QJsonDocument::Compact);
}

} // namespace

// The grid matters for "PresenceRepas" only. A name that matches no branch leaves the built-in
// layout empty and still goes on to SchoolOrBuiltInTemplate.
QByteArray ModeleCommandeRepas(const QString &nom, const TGrillePresencesInternes *grille)
{
    QByteArray modele;
    if (nom == QLatin1String("DocCommande")) {
        TDocumentLayout d(nom, QStringLiteral("Liste des repas"));
        d.List(DocumentsCommandeEntete(), QStringLiteral("Année Scolaire [AnneeScolaire]"));
        d.Subtitle(QStringLiteral("[Periode] [Restaurant]"));
        d.Table(QStringLiteral("MasterDataSet"), QStringLiteral("[LIBELLE] : [TOTAL]"),
                QStringLiteral("DetailDataSet"),
                {{QStringLiteral("Libellé du repas"), QStringLiteral("[LibelleRepas]"), 90},
                 {QStringLiteral("Prix unitaire"), QStringLiteral("[PU]"), 30, false, true},
                 {QStringLiteral("Quantité"), QStringLiteral("[Quantite]"), 25, false, true},
                 {QStringLiteral("Montant total"), QStringLiteral("[Montant]"), 35, false, true}},
                7);
        d.ShadeRows();
        modele = d.Json();
    } else if (nom == QLatin1String("PresenceRepas")) {
        // Without a grid the layout falls back to two untitled columns. From seven columns up, the
        // layout's last argument turns true.
        const int colonnes = grille ? int(grille->Titres.size()) : 2;
        TDocumentLayout d(nom, QStringLiteral("[NomRapport]"), colonnes > 6);
        d.List(DocumentsCommandeEntete(), QStringLiteral("Année Scolaire [AnneeScolaire]"));
        QList<TLayoutColumn> cols;
        for (int c = 0; c < colonnes; ++c) {
            // QList::value answers an index out of range with an empty title or the default width
            // of 100, so a grid with fewer widths than titles still works.
            const QString titre = grille ? grille->Titres.value(c) : QString();
            const int pixels = grille ? grille->Largeurs.value(c, 100) : 100;
            // Fields are numbered from 0: [C0], [C1] and so on. Grid widths are divided by 4 for
            // the layout, so 100 becomes 25.
            cols << TLayoutColumn{titre, QStringLiteral("[C%1]").arg(c), pixels / 4.0, false, false};
        }
        // There is no group heading here: the rows come straight from MasterDataSet, unlike in the
        // other three layouts.
        d.Table(QString(), QString(), QStringLiteral("MasterDataSet"), cols, 7);
        modele = d.Json();
    } else if (nom == QLatin1String("DocCommandeClasse")) {
        TDocumentLayout d(nom, QStringLiteral("Liste des repas"));
        d.List(DocumentsCommandeEntete(), QStringLiteral("Année Scolaire [AnneeScolaire]"));
        d.Subtitle(QStringLiteral("[Periode]"));
        d.Table(QStringLiteral("MasterDataSet"), QStringLiteral("Classe : [Classe]"), QStringLiteral("DetailDataSet"),
                {{QStringLiteral("Nom et prénom"), QStringLiteral("[Nom]"), 80},
                 {QStringLiteral("Libellé du repas"), QStringLiteral("[LibelleRepas]"), 100}},
                7);
        modele = d.Json();
    } else if (nom == QLatin1String("ListeEleveRefectoire")) {
        TDocumentLayout d(nom, QStringLiteral("Détail des réservations"));
        d.List(DocumentsCommandeEntete(), QStringLiteral("Année Scolaire [AnneeScolaire]"));
        d.Subtitle(QStringLiteral("[SousTitre]"));
        // The last column has a title but no field, so its cells print empty.
        d.Table(QStringLiteral("MasterDataSet"), QStringLiteral("[NomService]"), QStringLiteral("DetailDataSet"),
                {{QStringLiteral("Élève"), QStringLiteral("[Nom] [Prenom]"), 90},
                 {QStringLiteral("Classe"), QStringLiteral("[Classe]"), 60},
                 {QStringLiteral("Présent"), QString(), 20}},
                7);
        // This is the only layout reworked after it is built, and the width passed on lets the
        // meal heading span the whole line.
        modele = DocumentsCommandeRefectoire(d.Json(), d.Width());
    }
    // The boarders' grid changes with the catalogue: its layout is not the school's to keep.
    if (nom == QLatin1String("PresenceRepas"))
        return modele;
    return SchoolOrBuiltInTemplate(nom, modele);
}

bool AfficheDocumentCommandeRepas(const TDocumentCompte &document, const QByteArray &modele, bool memeVide)
{
    // A message takes the place of the report: it is shown, and the template is not used.
    if (!document.Message.isEmpty()) {
        if (document.MessageSimple)
            ShowMessage(document.Message);
        else
            ShowWarning(document.Message);
        return false;
    }
    std::unique_ptr<TRapport2> rapport = RapportDocumentCompte(document, modele);
    // When no report comes back, `memeVide` builds one from the template and the variables alone,
    // without any rows. Otherwise the function ends with false and shows nothing.
    if (!rapport && memeVide) {
        rapport = std::make_unique<TRapport2>(document.NomRapport, modele);
        rapport->SetVariables(document.Variables);
    }
    if (!rapport)
        return false;
    rapport->ShowReport();
    return true;
}

std::optional<int> ChoisitServiceRepas(QWidget *parent, const QStringList &services)
{
    TFrmNumService dialogue(parent);
    dialogue.SetServices(services);
    // Cancelling gives an empty optional, which the caller can tell apart from any number.
    if (ShowModal(dialogue) != QDialog::Accepted)
        return std::nullopt;
    return dialogue.NumeroService();
}

void ImprimeDocumentCuisineRepas(QWidget *parent, TEcole &ecole, int index, TDateTime jour)
{
    // The service dialog is passed as a callback, so it opens only if the printing routine asks
    // for a number. An empty text in return means there is nothing to tell.
    const QString message = ImprimeDocumentCuisine(
        ecole, index, jour, [parent](const QStringList &services) { return ChoisitServiceRepas(parent, services); });
    if (!message.isEmpty())
        ShowInfo(message);
}

bool ExportePresencesInternesExcel(const TGrillePresencesInternes &tableau, TDateTime jour)
{
    QString erreur;
    const QString chemin = ExportePresencesInternes(tableau, erreur);
    // An empty path is the sign of failure, and `erreur` then holds the reason.
    if (chemin.isEmpty()) {
        ShowError(erreur);
        return false;
    }
    OuvreFichier(chemin);
    ShowInfo(QStringLiteral("Les présences des élèves internes pour le ") + FormatDateFull(jour) +
             QStringLiteral(" ont été exportées vers Excel."));
    return true;
}
