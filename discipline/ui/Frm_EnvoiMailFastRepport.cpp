/*
 * Mails discipline letters, each as a PDF made just before its own mail. Init keeps the letters
 * that have an address and builds a tree with one node per letter, which the generic mail form
 * works from. SendAll sets up a temporary folder and the report bridge, then starts the generic
 * pass, which calls back PrepareLettre for the attachment and LettreTerminee with the outcome.
 * Both find their letter through the index stored in the node, so the tree and m_lettres must be
 * rebuilt together.
 */
#include "discipline/ui/Frm_EnvoiMailFastRepport.h"

#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Holds the letter's index in m_lettres, set by Init and read by LettreDuNoeud.
constexpr int kRoleLettreMail = Qt::UserRole + 51;

// Seven-bit RTF of a text: code page 1252 escapes, Unicode beyond it.
QByteArray RtfTexteLettre(const QString &texte)
{
    QByteArray r;
    for (const QChar c : texte) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}')
            r += '\\' + QByteArray(1, char(u));
        else if (u < 0x80)
            r += char(u);
        else if (u < 0x100)
            r += "\\'" + QByteArray::number(u, 16).rightJustified(2, '0');
        else
            r += "\\u" + QByteArray::number(short(u)) + '?';
    }
    return r;
}

} // namespace

QByteArray CorpsMailLettreDiscipline(const QString &nomPrenomEleve)
{
    QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1036"
        "{\\fonttbl{\\f0\\fswiss\\fcharset0 Calibri;}{\\f1\\fswiss\\fcharset0 Tahoma;}}"
        "{\\colortbl ;\\red0\\green0\\blue0;}\n"
        "\\pard\\cf1\\f0\\fs22\\par\n"
        "Madame, Monsieur, Chers parents,\\line\\line\n"
        "Veuillez prendre connaissance en pi\\'e8ce jointe de ce courriel d'un document relatif "
        "[Module] de [NomPrenomEleve].\\par\n\\par\n"
        "\\tab Veuillez recevoir, Madame, Monsieur, Chers parents , mes salutations respectueuses.\\par\n"
        "\\tab\\tab\\tab\\tab\\tab\\tab\\tab [SignatureMail]\\line\n\\line\n"
        "\\tab\\tab\\tab\\tab\\tab\\tab\\tab [SignatureMail2]\\par\n}";
    // The values are escaped before they go in, so a brace or backslash in a name cannot break the
    // RTF structure.
    rtf.replace("[Module]", RtfTexteLettre(QStringLiteral("à la discipline")));
    rtf.replace("[NomPrenomEleve]", RtfTexteLettre(nomPrenomEleve));
    // The closing bracket is part of the searched text, so this leaves [SignatureMail2] alone for
    // the next line, which empties it.
    rtf.replace("[SignatureMail]", RtfTexteLettre(QStringLiteral("La direction")));
    rtf.replace("[SignatureMail2]", QByteArray());
    return rtf;
}

// Makes a title usable as a file name: " .a/b " becomes " .a_b ", then ".a_b", then "a_b". A title
// of nothing but dots or blanks ends up empty and gives "document".
QString NomFichierLettre(const QString &titre)
{
    QString nom = titre;
    nom.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    nom = nom.trimmed();
    while (nom.startsWith(QLatin1Char('.')))
        nom.remove(0, 1);
    return nom.isEmpty() ? QStringLiteral("document") : nom;
}

// Returns an empty string when the file looks like a PDF, otherwise the message for the user. Only
// the first bytes are examined, so a file cut short further on still passes.
QString VerifiePdfLettre(const QString &chemin)
{
    QFile f(chemin);
    if (!f.exists())
        return QStringLiteral("Le document PDF de la lettre n'a pas été créé.");
    if (f.size() == 0 || !f.open(QIODevice::ReadOnly))
        return QStringLiteral("Le document PDF de la lettre est vide ou illisible.");
    if (!f.read(5).startsWith("%PDF"))
        return QStringLiteral("Le document PDF de la lettre est illisible.");
    return QString();
}

TFrmEnvoiMailFastRepport::TFrmEnvoiMailFastRepport(QWidget *parent) : TFrmEnvoiMailGenerique(parent)
{
    setObjectName(QStringLiteral("FrmEnvoiMailFastRepport"));
    PanProgression = pnlProgression;
    btnPrevisualisation = new QPushButton(QStringLiteral("Prévisualiser"), this);
    btnPrevisualisation->setObjectName(QStringLiteral("btnPrevisualisation"));
    btnPrevisualisation->setAutoDefault(false);
    connect(btnPrevisualisation, &QPushButton::clicked, this, [this] { Preview(); });
    lblAction =
        new QLabel(QStringLiteral("Appuyez sur le bouton \"Envoyer\" afin de démarrer l'envoi ou sur le "
                                  "bouton \"Annuler\" pour abandonner l'opération."),
                   this);
    lblAction->setObjectName(QStringLiteral("lblAction"));
    lblAction->setWordWrap(true);
    // The base class built the layout, so the row holding btnEnvoi is searched for. The preview
    // button goes just before it and the label second in the outer layout. The loop stops there,
    // as the insertion has shifted the items.
    if (auto *l = qobject_cast<QVBoxLayout *>(layout()))
        for (int i = 0; i < l->count(); ++i)
            if (auto *boutons = qobject_cast<QHBoxLayout *>(l->itemAt(i)->layout());
                boutons && boutons->indexOf(btnEnvoi) >= 0) {
                boutons->insertWidget(boutons->indexOf(btnEnvoi), btnPrevisualisation);
                l->insertWidget(1, lblAction);
                break;
            }
    // The run needs its folder and bridge around the generic pass.
    disconnect(btnEnvoi, &QPushButton::clicked, this, nullptr);
    connect(btnEnvoi, &QPushButton::clicked, this, [this] { SendAll(); });
    // Has no parent widget, so the unique_ptr alone owns it. It carries the letters as nodes for
    // the base class.
    m_arbre = std::make_unique<QTreeWidget>();
    SetRoutePieceJointe({[this](const QTreeWidgetItem *n) { return PrepareLettre(n); },
                         [this](const QTreeWidgetItem *n, const TPieceJointeMail &p, const QString &e) {
                             LettreTerminee(n, p, e);
                         }});
}

TFrmEnvoiMailFastRepport::~TFrmEnvoiMailFastRepport() = default;

void TFrmEnvoiMailFastRepport::Init(const QList<TLettreSanction> &records,
                                    const QList<TRepportDocument> &models, TEcole *ecole, bool logging,
                                    const QString &documentTitle)
{
    m_modeles = models;
    m_ecole = ecole;
    m_journal = logging;
    m_titre = documentTitle;
    // Cleared together with the tree, whose nodes hold indexes into this list.
    m_lettres.clear();
    m_arbre->clear();
    for (const TLettreSanction &r : records) {
        // Read back from the data the library gets, so the list shows what it prints.
        QList<TLettreSanction> lues;
        if (!LitDonneesLettres(DonneesLettres({r}), lues) || lues.size() != 1)
            continue;
        TLettreSanction l = lues.first();
        // These two fields are taken from the original record instead of the copy that was read
        // back.
        l.FaitId = r.FaitId;
        l.TexteSuivi = r.TexteSuivi;
        if (l.Valeur(QStringLiteral("MailResponsable")).trimmed().isEmpty())
            continue;
        m_lettres.append(l);
    }
    // Numbered only once the list is final, so the index matches m_lettres and not records: if the
    // second of three records has no address, the third gets index 1.
    for (int i = 0; i < m_lettres.size(); ++i) {
        const TLettreSanction &l = m_lettres.at(i);
        QTreeWidgetItem *item = AjouteLettreMail(
            m_arbre.get(), l.Valeur(QStringLiteral("MailResponsable")).trimmed(),
            l.Valeur(QStringLiteral("NomEleve")) + QLatin1Char(' ') + l.Valeur(QStringLiteral("PrenomEleve")),
            l.Valeur(QStringLiteral("Classe")),
            CorpsMailLettreDiscipline(l.Valeur(QStringLiteral("NomEleve")) + QLatin1Char(' ') +
                                      l.Valeur(QStringLiteral("PrenomEleve"))));
        item->setData(0, kRoleLettreMail, i);
    }
    TFrmEnvoiMailGenerique::Init(m_lettres.isEmpty() ? nullptr : m_arbre.get(), documentTitle);
}

void TFrmEnvoiMailFastRepport::LoadRecipients()
{
    ShowRecipients();
}

// Gives null for a null node, a node without an index or an index out of range. The result points
// into m_lettres and is good only until the next Init.
const TLettreSanction *TFrmEnvoiMailFastRepport::LettreDuNoeud(const QTreeWidgetItem *noeud) const
{
    if (!noeud)
        return nullptr;
    bool ok = false;
    const int i = noeud->data(0, kRoleLettreMail).toInt(&ok);
    return ok && i >= 0 && i < m_lettres.size() ? &m_lettres.at(i) : nullptr;
}

// The folder and the bridge live just for the run. PrepareLettre needs both, and outside a run it
// finds them null and answers with an error.
void TFrmEnvoiMailFastRepport::SendAll()
{
    if (m_lettres.isEmpty() || ListView2->topLevelItemCount() == 0) {
        ShowWarning(QStringLiteral("Aucun destinataire n'est indiqué."));
        return;
    }
    // A private folder a run: the letters name families, and two runs never
    // share a file.
    m_dossier = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quio-lettres-XXXXXX"));
    if (!m_dossier->isValid()) {
        ShowError(QStringLiteral("Le dossier temporaire des lettres n'a pas pu être créé."));
        m_dossier.reset();
        return;
    }
    m_pont = std::make_unique<TdmMatriceFastRepport>();
    if (!m_pont->BibliothequeChargee()) {
        m_pont.reset();
        m_dossier.reset();
        return;
    }
    SendMails();
    // The bridge is released before the folder it wrote into; destroying the QTemporaryDir then
    // removes the folder and what is left in it.
    m_pont.reset();
    m_dossier.reset();
    // The preview button stays as long as errors are pending or the send button is still there.
    if (!ErreursEnAttente() && btnEnvoi->isHidden())
        btnPrevisualisation->hide();
}

// Failures, including an Exception from the report, come back in piece.erreur, so the pass gets an
// answer for this letter instead of an exception.
TPieceJointeMail TFrmEnvoiMailFastRepport::PrepareLettre(const QTreeWidgetItem *noeud)
{
    TPieceJointeMail piece;
    const TLettreSanction *l = LettreDuNoeud(noeud);
    if (!l || !m_pont || !m_dossier) {
        piece.erreur = QStringLiteral("La lettre de ce destinataire est introuvable.");
        return piece;
    }
    const QString objet = l->Valeur(QStringLiteral("MailObjet"));
    piece.sujet = objet.isEmpty() ? m_titre : objet;
    piece.fichier = QDir(m_dossier->path()).filePath(NomFichierLettre(m_titre) + QStringLiteral(".pdf"));
    // The name comes from the common title, so successive letters use the same path. Removing the
    // old file keeps VerifiePdfLettre from accepting the previous family's letter if this one is
    // not created.
    QFile::remove(piece.fichier);
    try {
        if (!m_pont->ExecuteRepport(m_titre, LignesDonneesLettres({*l}), m_modeles,
                                    kModeleDocumentUtilisateur, kRepportPdf, piece.fichier, 1))
            piece.erreur = QStringLiteral("Le document PDF de la lettre n'a pas pu être créé.");
    } catch (const Exception &e) {
        piece.erreur = e.Message();
    }
    if (piece.erreur.isEmpty())
        piece.erreur = VerifiePdfLettre(piece.fichier);
    return piece;
}

void TFrmEnvoiMailFastRepport::LettreTerminee(const QTreeWidgetItem *noeud, const TPieceJointeMail &piece,
                                              const QString &erreur)
{
    // The PDF is deleted whether the mail left or not. The path is empty when PrepareLettre gave
    // up before naming a file.
    if (!piece.fichier.isEmpty())
        QFile::remove(piece.fichier);
    const TLettreSanction *l = LettreDuNoeud(noeud);
    if (!erreur.isEmpty() || !m_journal || !l || !m_ecole)
        return;
    // The mail has already left at this point, so a failure to record it is only reported and does
    // not escape into the sending pass.
    try {
        EnregistreEnvoiLettres(m_ecole, {{l->EleveId, l->FaitId, l->SanctionId, piece.sujet}}, kCanalMail,
                               Clock::Now());
    } catch (const Exception &e) {
        ShowError(QStringLiteral("Le courriel est parti mais son envoi n'a pas pu être noté : ") +
                  e.Message());
    }
}

void TFrmEnvoiMailFastRepport::Preview()
{
    if (m_lettres.isEmpty()) {
        ShowWarning(QStringLiteral("Aucune données d'envoi n'a été fournie."));
        return;
    }
    // Uses a bridge of its own, since m_pont exists only during a run. All the letters go into one
    // report, where sending makes one per letter.
    TdmMatriceFastRepport pont;
    try {
        pont.ExecuteRepport(QString(), LignesDonneesLettres(m_lettres), m_modeles, kModeleDocumentUtilisateur,
                            kRepportApercu);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}
