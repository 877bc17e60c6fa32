/*
 * Turns books or chosen copies into title and bar-code pairs, then prints them by one of two
 * routes. The engine route opens a label description once and fills its named objects for each
 * label; the raw route builds ZPL bytes for all labels and sends them as a single document. Both
 * routes take the same list of pairs, so choosing the copies stays apart from choosing the
 * printer. Failures are shown to the user here, and callers get only a count or a boolean.
 */
#include "library/EtiquettesLivres.h"

#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "library/Class_Bibliotheque.h"

#include <QDir>
#include <QFileInfo>

const QString kDocumentEtiquettes = QStringLiteral("Etiquettes Bibliothèque");
const QString kFichierEtiquetteLivre = QStringLiteral("EtiquetteLivre.LWL");

const QString kMsgPilotesDymo = QStringLiteral("Impossible d'initialiser les pilotes d'impression. Veuillez "
                                               "vérifier l'installation de votre imprimante Dymo.");
const QString kMsgModeleEtiquette = QStringLiteral(
    "Impossible d'initialiser le fichier de modèle d'étiquette. Veuillez vérifier si le fichier "
    "EtiquetteLivre.LWL se trouve dans le répertoire courant.");
const QString kMsgImprimanteEtiquettesA4 =
    QStringLiteral("Veuillez sélectionner une imprimante différente de l'imprimante à étiquettes");

namespace {

// The copy number appears twice, as bars and as readable text. LigneZpl searches for the exact
// title field, ^FD[LIBELLE]^FS, so a change to that field must be made in both places.
const QString kEtiqModeleZpl =
    QStringLiteral("^XA^CI27^FO25,37^FB500,1,0,C,50^A0B,18,0^FD[LIBELLE]^FS^FO60,150,0^BKB,N,100,n,n,A,B^FD["
                   "CODEBARRE]^FS^FO170,37^FB500,1,0,C,50^A1B,14,0^FD[CODEBARRE]^FS^XZ");

// Byte of one character under ^CI27; `hexa` when the field is read with ^FH,
// whose indicator "_" must then be escaped as well.
void EtiqAjouteOctet(QByteArray &sortie, QChar c, bool hexa)
{
    // C1 controls too: five of them would pass as the code page's unused bytes.
    if (c.category() == QChar::Other_Control) {
        sortie += ' ';
        return;
    }
    // Escapes are the indicator and two hexadecimal digits: "^" becomes _5E, "~" becomes _7E and
    // "_" becomes _5F. Without ^FH an escape would print as plain text, hence the test on hexa.
    if (hexa && (c == u'^' || c == u'~' || c == u'_')) {
        sortie += '_';
        sortie += QByteArray::number(c.unicode(), 16).toUpper();
        return;
    }
    const int code = Cp1252Code(c);
    sortie += code < 0 ? '?' : char(code);
}

QByteArray EtiqCp1252(const QString &texte, bool hexa)
{
    QByteArray sortie;
    // One byte per UTF-16 unit is enough for unescaped text; each escape takes three, and the
    // array then grows by itself.
    sortie.reserve(texte.size());
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const QChar c = texte.at(i);
        // A character outside the basic plane is one "?", not two.
        if (c.isHighSurrogate() && i + 1 < texte.size() && texte.at(i + 1).isLowSurrogate())
            ++i;
        EtiqAjouteOctet(sortie, c, hexa);
    }
    return sortie;
}

} // namespace

// Virtual, so that the unique_ptr to the interface destroys the concrete engine.
ILabelEngine::~ILabelEngine() = default;
IRawPrinter::~IRawPrinter() = default;

QList<TEtiquetteLivre> EtiquettesDesLivres(const QList<TLivre *> &livres)
{
    QList<TEtiquetteLivre> etiquettes;
    for (TLivre *livre : livres) {
        if (!livre)
            continue;
        // The first call for a saved book loads its copies, which then stay in memory with the
        // book. A book without copies adds no label.
        TExemplaires *exemplaires = livre->GetExemplaires();
        for (int i = 0; i < exemplaires->Count(); ++i)
            etiquettes.append({livre->Titre, exemplaires->GetItem(i)->GetCodeBarre()});
    }
    return etiquettes;
}

// The title is taken from livre for every label, so the copies passed must belong to that book.
// Null entries are skipped.
QList<TEtiquetteLivre> EtiquettesDesExemplaires(const TLivre &livre, const QList<TExemplaire *> &exemplaires)
{
    QList<TEtiquetteLivre> etiquettes;
    for (const TExemplaire *exemplaire : exemplaires)
        if (exemplaire)
            etiquettes.append({livre.Titre, exemplaire->GetCodeBarre()});
    return etiquettes;
}

bool EstImprimanteZebra(const QString &imprimante)
{
    return imprimante.contains(QStringLiteral("ZD220"), Qt::CaseSensitive);
}

TImprimantePort SepareImprimantePort(const QString &entree)
{
    const QString separateur = QStringLiteral(" on ");
    const qsizetype at = entree.indexOf(separateur);
    if (at < 0)
        return {entree, QString()};
    // "ZD220 on USB001" has the separator at 5; skipping its four characters gives the port from
    // 9, "USB001".
    return {entree.left(at), entree.mid(at + separateur.size())};
}

QByteArray LigneZpl(const TEtiquetteLivre &etiquette)
{
    // The number goes in first, so that a title holding "[CODEBARRE]" keeps it.
    const QString ligne = ReplaceAll(kEtiqModeleZpl, QStringLiteral("[CODEBARRE]"), etiquette.CodeBarre);
    const QString champ = QStringLiteral("^FD[LIBELLE]^FS");
    // The title field stands before both number fields in the template, so the first match is the
    // template's own.
    const qsizetype at = ligne.indexOf(champ);
    // An underscore alone does not call for ^FH, as it is an ordinary character without it. The
    // title "A^B_C" does, and goes out as ^FH^FDA_5EB_5FC^FS.
    const bool hexa = etiquette.Titre.contains(u'^') || etiquette.Titre.contains(u'~');
    // The template parts are converted with hexa false, since escaping their carets would destroy
    // the commands. That is why the line is cut around the title instead of being converted whole.
    QByteArray sortie = EtiqCp1252(ligne.left(at), false);
    sortie += hexa ? "^FH^FD" : "^FD";
    sortie += EtiqCp1252(etiquette.Titre, hexa);
    sortie += "^FS";
    sortie += EtiqCp1252(ligne.mid(at + champ.size()), false);
    return sortie;
}

QByteArray DocumentZpl(const QList<TEtiquetteLivre> &etiquettes)
{
    QByteArray document;
    for (const TEtiquetteLivre &etiquette : etiquettes)
        document += LigneZpl(etiquette) + "\r\n";
    return document;
}

int ImprimeEtiquettesMoteur(std::unique_ptr<ILabelEngine> &moteur,
                            const std::function<std::unique_ptr<ILabelEngine>()> &cree,
                            const QString &dossierProgramme, const QString &entreeImprimante,
                            const QList<TEtiquetteLivre> &etiquettes)
{
    // A failed creation leaves moteur null, so the next run tries again; an engine once made is
    // reused without calling cree.
    if (!moteur && cree)
        moteur = cree();
    if (!moteur) {
        ShowError(kMsgPilotesDymo);
        return 0;
    }
    const QString fichier = QDir(dossierProgramme).filePath(kFichierEtiquetteLivre);
    // Checked before the engine is asked to open it, so a missing file gets the plain message and
    // an unreadable one also gets the engine's own text.
    if (!QFileInfo(fichier).isFile()) {
        ShowError(kMsgModeleEtiquette);
        return 0;
    }
    if (!moteur->OpenLabel(fichier)) {
        ShowError(kMsgModeleEtiquette + CRLF + moteur->ErrorText());
        return 0;
    }
    const TImprimantePort cible = SepareImprimantePort(entreeImprimante);
    int imprimees = 0;
    for (const TEtiquetteLivre &etiquette : etiquettes) {
        // The description is opened once for the whole run, so all three texts are set again for
        // each label, and all three objects must exist in it.
        const std::pair<QString, QString> objets[] = {{QStringLiteral("TitreLivre"), etiquette.Titre},
                                                      {QStringLiteral("NomEcole"), QString()},
                                                      {QStringLiteral("CodeBarre"), etiquette.CodeBarre}};
        bool complet = true;
        for (const auto &[nom, texte] : objets) {
            if (!moteur->FindObject(nom)) {
                ShowWarning(QStringLiteral("Le modèle d'étiquette de contient pas de champs ") +
                            DoubleQuote(nom) + u'.');
                complet = false;
                break;
            }
            moteur->SetObjectText(nom, texte);
        }
        // The break above leaves only the loop over the objects; this flag carries the result out,
        // so a label with some texts already set is not printed.
        if (!complet)
            continue;
        if (!moteur->Print(cible.Nom, cible.Port, 1, 0)) {
            // The same printer would refuse the next ones as well.
            ShowError(moteur->ErrorText());
            // Labels already printed still count: a refusal on the third of five returns 2.
            break;
        }
        ++imprimees;
    }
    return imprimees;
}

bool ImprimeEtiquettesZpl(IRawPrinter &imprimante, const QString &file,
                          const QList<TEtiquetteLivre> &etiquettes)
{
    // An empty list returns false without a message, so false alone does not mean that the printer
    // refused.
    if (etiquettes.isEmpty())
        return false;
    if (!imprimante.SendDocument(file, kDocumentEtiquettes, DocumentZpl(etiquettes))) {
        ShowError(imprimante.ErrorText());
        return false;
    }
    return true;
}
