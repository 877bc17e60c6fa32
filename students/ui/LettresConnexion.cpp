/*
 * Produces the letters that give pupils or responsables their login and password for the web
 * platform, on paper or by mail. Each entry point checks the selection, fills a local tree with
 * one item per letter carrying "Name=value" pairs, then hands it to a report or the mail window.
 * The old letter's wording is built in code; the newer one takes its body from stored user
 * documents, chosen per account by the Secondaire and Fondamental pairs. Values common to all
 * letters travel apart from the pairs. The tree is passed by address, so it must outlive the
 * report or window.
 */
#include "students/ui/LettresConnexion.h"

#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/WorkstationSettings.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/Class_DocUsers.h"
#include "documents/ui/Frm_EnvoiMailGenerique.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Parents.h"

#include <QSettings>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTreeWidget>

namespace {

// Identifiers looked up in TDocUsers. The first document must exist; the second may be absent, and
// the first then serves for both kinds of letter.
constexpr int kLcDocSecondaire = 112;
constexpr int kLcDocFondamental = 113;
// Limits the pupils named in a letter. ModeleLettreAncienne lays out its numbered rows from the
// same constant, so the data and the layout stay in step.
constexpr int kLcEnfantsMax = 4;

// The first match wins. The "=" belongs to the prefix, so asking for "NomEleve" does not match
// "NomEleve1=...", and a value may itself contain "=". An absent name and an empty value both give
// "", which is why LcA exists.
QString LcValeur(const QStringList &paires, const QString &nom)
{
    const QString prefixe = nom + QLatin1Char('=');
    for (const QString &p : paires)
        if (p.startsWith(prefixe))
            return p.mid(prefixe.size());
    return QString();
}

// Tells a pair with an empty value from a missing one: RemplitModeleLettre replaces the first by
// nothing and leaves the tag of the second in the text.
bool LcA(const QStringList &paires, const QString &nom)
{
    const QString prefixe = nom + QLatin1Char('=');
    for (const QString &p : paires)
        if (p.startsWith(prefixe))
            return true;
    return false;
}

// Replaces the first pair of that name in place, or appends one. Appending a duplicate would have
// no effect for LcValeur, which stops at the first match.
void LcPose(QStringList &paires, const QString &nom, const QString &valeur)
{
    const QString prefixe = nom + QLatin1Char('=');
    for (QString &p : paires)
        if (p.startsWith(prefixe)) {
            p = prefixe + valeur;
            return;
        }
    paires << prefixe + valeur;
}

QString LcClasse(const TEleve *eleve)
{
    return eleve->Classe ? eleve->Classe->GetLibelle() : QString();
}

// The account's links to pupils of the year, in link order.
struct TLcLien
{
    TEleve *eleve;
    // Inactive links are kept in the list because they can still supply the address; the code that
    // fills the numbered pupil slots skips them.
    bool actif;
};
// Walks the school's whole link list. Links whose pupil is not found are dropped, so `eleve` is
// never null in the result and callers use it unchecked.
QList<TLcLien> LcLiensDuCompte(TEcole &ecole, const TParent &compte)
{
    QList<TLcLien> liens;
    TParentsEleves *tous = ecole.GetParentsEleves();
    for (int i = 0; i < tous->Count(); ++i) {
        const TParentEleve *l = tous->GetItem(i);
        if (l->PARENT_ID != compte.Id)
            continue;
        if (TEleve *e = ecole.GetEleveById(l->ELEVE_ID))
            liens.append({e, l->FLG_STATUT});
    }
    return liens;
}

// The address pairs of an account, from its first pupil of the year.
void LcAdresse(QStringList &paires, TEleve *eleve, bool second)
{
    const tAdresseEleve a = eleve->GetAdresse();
    if (second) {
        // Empty parts are dropped before joining, so no double or trailing space appears: "Rue
        // Haute", "12" and an empty box give "Rue Haute 12".
        QStringList rue;
        for (const QString &part : {a.RESPONSABLE2_ADRESSE, a.RESPONSABLE2_NUMERO, a.RESPONSABLE2_NUM_BOITE})
            if (!part.trimmed().isEmpty())
                rue << part.trimmed();
        paires << QStringLiteral("AdresseResponsable=") + rue.join(QLatin1Char(' '))
               << QStringLiteral("CPResponsable=") + a.RESPONSABLE2_CODE_POSTAL
               << QStringLiteral("LocaliteResponsable=") + a.RESPONSABLE2_LOCALITE
               << QStringLiteral("PaysResponsable=") + a.RESPONSABLE2_CODE_PAYS;
    } else {
        paires << QStringLiteral("AdresseResponsable=") + eleve->GetAdresseComplete()
               << QStringLiteral("CPResponsable=") + a.CODE_POSTAL
               << QStringLiteral("LocaliteResponsable=") + a.LOCALITE
               << QStringLiteral("PaysResponsable=") + a.LIBELLE_PAYS;
    }
}

// Any value other than "F" or "M", including an empty one, gives the neutral form. Parent letters
// pass an empty text on purpose to get it.
QString LcMonsieurOuMadame(const QString &sexe)
{
    if (sexe == QLatin1String("F"))
        return QStringLiteral("Mademoiselle");
    if (sexe == QLatin1String("M"))
        return QStringLiteral("Monsieur");
    return QStringLiteral("Monsieur ou Madame");
}

// The image held in GlobalVar takes precedence; the one in GlobalParams is used only when the
// first is null.
QImage LcLogo()
{
    return GlobalVar.LogoImage.isNull() ? GlobalParams.Logo : GlobalVar.LogoImage;
}

// ---- Template building

QJsonObject LcMemo(const QString &nom, double x, double y, double l, double h, const QString &texte,
                   int taille = 10, bool gras = false, const QString &align = QStringLiteral("left"))
{
    // Bracketed tags in the text are stored as they are; the values come later, from the item
    // pairs and the report variables.
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("memo")},
                       {QStringLiteral("name"), nom},
                       {QStringLiteral("x"), x},
                       {QStringLiteral("y"), y},
                       {QStringLiteral("width"), l},
                       {QStringLiteral("height"), h},
                       {QStringLiteral("text"), texte},
                       {QStringLiteral("align"), align},
                       {QStringLiteral("font"), QJsonObject{{QStringLiteral("family"), QStringLiteral("DejaVu Sans")},
                                                            {QStringLiteral("size"), taille},
                                                            {QStringLiteral("bold"), gras}}}};
}

// For views without text or font of their own: the logo picture and the rich text bodies.
QJsonObject LcVue(const QString &type, const QString &nom, double x, double y, double l, double h)
{
    return QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("name"), nom},
                       {QStringLiteral("x"), x},       {QStringLiteral("y"), y},
                       {QStringLiteral("width"), l},   {QStringLiteral("height"), h}};
}

// Wraps the views in a single A4 page with one master band. Their coordinates have to fit its
// height of 990: the tallest body of the new letter starts at 200 and ends at 960.
QByteArray LcModele(const QString &nom, const QJsonArray &vues)
{
    const QJsonObject bande{{QStringLiteral("type"), QStringLiteral("masterData")},
                            {QStringLiteral("name"), QStringLiteral("MasterData1")},
                            {QStringLiteral("dataset"), QStringLiteral("MasterDataSet")},
                            {QStringLiteral("height"), 990},
                            {QStringLiteral("forceNewPage"), true},
                            {QStringLiteral("views"), vues}};
    const QJsonObject page{{QStringLiteral("paper"), QStringLiteral("A4")},
                           {QStringLiteral("margins"), 36},
                           {QStringLiteral("bands"), QJsonArray{bande}}};
    const QJsonObject modele{{QStringLiteral("name"), nom}, {QStringLiteral("pages"), QJsonArray{page}}};
    return QJsonDocument(modele).toJson(QJsonDocument::Compact);
}

// Appends the school's heading, shared by both letter templates. It takes up y 0 to 80, so the
// callers place their own views lower.
void LcEnTete(QJsonArray &vues)
{
    vues << LcVue(QStringLiteral("picture"), QStringLiteral("MyLogo"), 0, 0, 110, 80);
    vues << LcMemo(QStringLiteral("NomEcole"), 120, 0, 360, 18, QStringLiteral("[NomEcole]"), 12, true);
    vues << LcMemo(QStringLiteral("AdresseEcole"), 120, 18, 360, 16, QStringLiteral("[AdresseEcole]"));
    vues << LcMemo(QStringLiteral("LocaliteEcole"), 120, 34, 360, 16, QStringLiteral("[CPEcole] [LocaliteEcole]"));
    vues << LcMemo(QStringLiteral("TelephoneEcole"), 120, 50, 360, 16, QStringLiteral("[TelephoneEcole]"));
}

// Documents 112 and 113 are kept as one byte a character.
QString LcTexteModele(const QByteArray &rtf)
{
    // Latin-1 maps each byte to the character of the same value, so the toLatin1() in
    // RemplitModeleLettre gives back untouched template bytes exactly.
    return QString::fromLatin1(rtf);
}

// The letter's rich views: the fundamental body only for a fundamental
// letter, the address block only when the documents ask for it.
class TRapportLettreConnexion : public TRapport
{
public:
    TRapportLettreConnexion(const QString &nom, const QByteArray &modele, QTreeWidget *arbre, bool coordonnee)
        : TRapport(nom, modele, arbre), m_coordonnee(coordonnee)
    {
    }

protected:
    // Decides view by view, for the current item, what is printed. The base class runs first, and
    // the tests here only narrow its result: a view it has hidden stays hidden.
    void EnterRect(TReportView &view) override
    {
        TRapport::EnterRect(view);
        // This prefix ties the code to the view names in ModeleLettreNouvelle: renaming a Rich5
        // view there would make it print whatever the address setting is.
        if (view.name.startsWith(QLatin1String("Rich5"))) {
            view.visible = view.visible && m_coordonnee;
            return;
        }
        const bool corps0 = view.name == QLatin1String("MyRTF0");
        const bool corps1 = view.name == QLatin1String("MyRTF1");
        if (corps0 || corps1) {
            const bool fondamental = LettreFondamentale(ReportItemFields(CurrentItem()));
            // Exactly one of the two bodies passes this test. For a fundamental letter MyRTF1
            // gives true == true and MyRTF0 gives false == true; for a secondary one the results
            // swap.
            view.visible = view.visible && (corps1 == fondamental);
        }
    }

private:
    bool m_coordonnee;
};

} // namespace

// ---------------------------------------------------------------- pieces

QString EchappeRtf(const QString &texte)
{
    // Turns plain text into RTF made of ASCII characters only, so the later conversion to Latin-1
    // loses nothing from the inserted values.
    QString s;
    s.reserve(texte.size());
    for (QChar c : texte) {
        const char16_t u = c.unicode();
        // Backslash and braces are RTF syntax; unescaped, a password containing "}" would close a
        // group and damage the rest of the letter.
        if (u == u'\\' || u == u'{' || u == u'}') {
            s += QLatin1Char('\\');
            s += c;
        } else if (u == u'\n') {
            s += QLatin1String("\\line ");
        } else if (u == u'\r') {
            // Dropped because the line feed already gives the break: "\r\n" becomes one \line, not
            // two.
            continue;
        } else if (u < 0x80) {
            s += c;
        } else {
            s += QStringLiteral("\\u%1?").arg(int(qint16(u)));
        }
    }
    return s;
}

// Swaps the API label for the public one wherever it occurs in the address. If either label is
// empty the address comes back unchanged; otherwise an empty public label would simply erase the
// API label.
QString AdressePubliqueLumeval(const QString &webUrl, const QString &labelApi, const QString &labelPublic)
{
    if (labelApi.isEmpty() || labelPublic.isEmpty())
        return webUrl;
    QString s = webUrl;
    return s.replace(labelApi, labelPublic);
}

// Takes both labels from the application settings. A missing key reads as empty, so an
// installation without them keeps its address as configured.
QString AdressePubliqueLumeval(const QString &webUrl)
{
    return AdressePubliqueLumeval(
        webUrl, QSettings().value(QStringLiteral("Deploiement/DomaineApiPlateforme")).toString(),
        QSettings().value(QStringLiteral("Deploiement/DomainePublicPlateforme")).toString());
}

// Values common to all old letters of one run. A `destinataire` of 1 means the pupil; any other
// value selects the parent wording, as in RemplitLettresAnciennes and ModeleLettreAncienne.
QStringList VariablesLettresAnciennes(int destinataire)
{
    QStringList v;
    v << QStringLiteral("Destinataire=") + (destinataire == 1 ? QStringLiteral("ELEVE") : QStringLiteral("PARENT"))
      << QStringLiteral("EcoleWeb=") + GlobalParams.WEB_ECOLE << QStringLiteral("Quote='");
    QString adresseWeb;
    // Version 0 uses the configured address over http; version 1 uses https and the public label.
    // Any other version adds no AdresseWeb variable.
    if (GlobalParams.WEB_VERS == 0)
        adresseWeb = QStringLiteral("http://") + GlobalParams.WEB_URL;
    else if (GlobalParams.WEB_VERS == 1)
        adresseWeb = QStringLiteral("https://") + AdressePubliqueLumeval(GlobalParams.WEB_URL);
    if (GlobalParams.WEB_VERS == 0 || GlobalParams.WEB_VERS == 1)
        v << QStringLiteral("AdresseWeb=") + adresseWeb;
    for (const auto &[nom, valeur] : DocUserSchoolVariables(Clock::Today()))
        if (nom != QLatin1String("DateJour"))
            v << nom + QLatin1Char('=') + valeur;
    v << QStringLiteral("DateJourLong=") + FormatDateFull(Clock::Today())
      << QStringLiteral("Direction=") + GlobalParams.DIR_NOM + QLatin1Char(' ') + GlobalParams.DIR_PRENOM
      << QStringLiteral("DirectionTitre=") + GlobalParams.DIR_FONCT;
    // What the templates' rules would compute from the variables above.
    v << QStringLiteral("Salutation=") + (destinataire == 1 ? QStringLiteral("Cher élève,")
                                                            : QStringLiteral("Madame, Monsieur, Chers parents,"));
    // The school's own site is preferred when one is configured; the direct platform address
    // appears in the sentence only without it.
    const QString phraseWeb =
        !GlobalParams.WEB_ECOLE.isEmpty()
            ? QStringLiteral("Via la page d'accueil de notre site internet (") + GlobalParams.WEB_ECOLE +
                  QStringLiteral("), vous avez accès à notre plateforme « Lumeval ». ")
            : QStringLiteral("Le lien suivant: ") + adresseWeb +
                  QStringLiteral(", vous donne accès à notre plateforme « Lumeval ».");
    v << QStringLiteral("PhraseWeb=") + phraseWeb;
    return v;
}

// Adds one report item per usable entry of the list. Null objects, unknown pupils and objects that
// are not accounts are skipped silently, so there can be fewer letters than entries.
void RemplitLettresAnciennes(QTreeWidget *arbre, TEcole &ecole, const QList<QPair<QString, TBaseObject *>> &liste,
                             int destinataire)
{
    for (const auto &[texte, objet] : liste) {
        if (!objet)
            continue;
        QStringList paires;
        QString libelle;
        if (destinataire == 1) {
            // In pupil mode the object's Id is taken as a pupil identifier, so the list must match
            // `destinataire`.
            TEleve *eleve = ecole.GetEleveById(objet->Id);
            if (!eleve)
                continue;
            const QString sexe = eleve->GetInfo().SEXE_TYPE;
            libelle = eleve->NOM;
            paires << QStringLiteral("Nom=") + eleve->GetNomMajuscule() << QStringLiteral("Prenom=") + eleve->PRENOM
                   << QStringLiteral("Login=") + eleve->GetCodeLogin()
                   << QStringLiteral("MotPasse=") + eleve->GetMailPassword() << QStringLiteral("Sexe=") + sexe
                   << QStringLiteral("Classe=") + LcClasse(eleve)
                   << QStringLiteral("MonsieurOuMadame=") + LcMonsieurOuMadame(sexe);
        } else {
            // The list holds base objects, so the type is checked at run time; anything other than
            // a TParent yields null and no letter.
            const auto *compte = dynamic_cast<const TParent *>(objet);
            if (!compte)
                continue;
            libelle = compte->NOM;
            paires << QStringLiteral("Nom=") + compte->NOM << QStringLiteral("Prenom=") + compte->PRENOM
                   << QStringLiteral("Login=") + compte->CODE_LOGIN
                   << QStringLiteral("MotPasse=") + Secrets::Decrypt(compte->MOT_PASSE);
            const QList<TLcLien> liens = LcLiensDuCompte(ecole, *compte);
            // The address comes from the first link, active or not; an account without any pupil
            // gets no address pairs.
            if (!liens.isEmpty())
                LcAdresse(paires, liens.first().eleve, compte->FLG_RESP2);
            int n = 0;
            for (const TLcLien &l : liens) {
                // Slots are numbered over active links only: with links active, inactive, active,
                // the third pupil becomes NomEleve2.
                if (!l.actif || n == kLcEnfantsMax)
                    continue;
                const QString k = QString::number(++n);
                paires << QStringLiteral("NomEleve") + k + QLatin1Char('=') + l.eleve->GetNomMajuscule()
                       << QStringLiteral("PrenomEleve") + k + QLatin1Char('=') + l.eleve->PRENOM
                       << QStringLiteral("Classe") + k + QLatin1Char('=') + LcClasse(l.eleve);
            }
            paires << QStringLiteral("MonsieurOuMadame=") + LcMonsieurOuMadame(QString());
        }
        AddReportItem(arbre, nullptr, libelle, paires);
    }
}

// Builds the pairs of one account for the new letter, printed or mailed. Decrypting the password
// may throw Secrets::ESecretError, which the entry points catch.
QStringList FillLetterPairs(TEcole &ecole, const TParent &compte)
{
    QStringList p;
    p << QStringLiteral("NomResponsable=") + compte.NOM << QStringLiteral("PrenomResponsable=") + compte.PRENOM
      << QStringLiteral("Login=") + compte.CODE_LOGIN
      << QStringLiteral("MotPasse=") + Secrets::Decrypt(compte.MOT_PASSE)
      << QStringLiteral("ParentID=") + QString::number(compte.Id);
    const QList<TLcLien> liens = LcLiensDuCompte(ecole, compte);
    if (!liens.isEmpty()) {
        TEleve *premier = liens.first().eleve;
        LcAdresse(p, premier, compte.FLG_RESP2);
        // Describes the first linked pupil only. The choice of body does not use it: that follows
        // the Secondaire and Fondamental pairs set further down.
        p << QStringLiteral("Enseignement=") +
                 (premier->IsClasseFondamental() ? QStringLiteral("Primaire") : QStringLiteral("Secondaire"));
        p << QStringLiteral("MailResponsable=") +
                 (compte.FLG_RESP2 ? premier->GetAdresse().RESPONSABLE2_MAIL : premier->GetMail());
    }
    // Creates all twelve slot pairs with a single space first, so the tags of unused slots print
    // as blank instead of staying visible. LcPose below then overwrites the slots in use.
    for (int k = 1; k <= kLcEnfantsMax; ++k)
        for (const char *nom : {"NomEleve", "PrenomEleve", "ClasseEleve"})
            p << QLatin1String(nom) + QString::number(k) + QStringLiteral("= ");
    int n = 0;
    for (const TLcLien &l : liens) {
        if (!l.actif)
            continue;
        // Pupils beyond the fourth active one are not looked at, so they do not influence the
        // choice of body either.
        if (n == kLcEnfantsMax)
            break;
        const QString k = QString::number(++n);
        LcPose(p, QStringLiteral("NomEleve") + k, l.eleve->GetNomMajuscule());
        LcPose(p, QStringLiteral("PrenomEleve") + k, l.eleve->PRENOM);
        LcPose(p, QStringLiteral("ClasseEleve") + k, LcClasse(l.eleve));
        // One secondary pupil is enough to make the letter secondary, whatever the order.
        // Fundamental then secondary first sets Fondamental=1, then Secondaire=1 and
        // Fondamental=0; a later fundamental pupil finds Secondaire filled and changes nothing.
        if (!l.eleve->IsClasseFondamental()) {
            LcPose(p, QStringLiteral("Secondaire"), QStringLiteral("1"));
            LcPose(p, QStringLiteral("Fondamental"), QStringLiteral("0"));
        } else if (LcValeur(p, QStringLiteral("Secondaire")).isEmpty()) {
            LcPose(p, QStringLiteral("Fondamental"), QStringLiteral("1"));
        }
    }
    return p;
}

// Values shared by all new letters. When mailing, RemplitModeleLettre consults them only after the
// account's own pairs, so a pair of the same name wins.
QStringList PairesGlobalesLettres()
{
    QStringList g;
    for (const auto &[nom, valeur] : DocUserSchoolVariables(Clock::Today()))
        g << nom + QLatin1Char('=') + valeur;
    g << QStringLiteral("NomDirection=") + GlobalParams.DIR_NOM
      << QStringLiteral("PrenomDirection=") + GlobalParams.DIR_PRENOM
      << QStringLiteral("FonctionDirection=") + GlobalParams.DIR_FONCT
      << QStringLiteral("AdresseLMV=https://") + AdressePubliqueLumeval(GlobalParams.WEB_URL);
    return g;
}

// Both conditions are needed: an account without an active pupil has neither pair and so gets the
// secondary letter.
bool LettreFondamentale(const QStringList &paires)
{
    return LcValeur(paires, QStringLiteral("Secondaire")) != QLatin1String("1") &&
           LcValeur(paires, QStringLiteral("Fondamental")) == QLatin1String("1");
}

// Loads both bodies and the address setting. `erreur` is written only when the result is false,
// and `modeles` is then left untouched.
bool LitModelesLettreConnexion(TModelesLettreConnexion &modeles, QString &erreur)
{
    TDocUsers docs;
    const TDocUser *secondaire = docs.FindById(kLcDocSecondaire);
    if (!secondaire) {
        erreur = QStringLiteral("Le document utilisateur n° %1 (lettre de connexion à la plateforme Lumeval) "
                                "n'existe pas : les lettres ne peuvent pas être produites.")
                     .arg(kLcDocSecondaire);
        return false;
    }
    const TDocUser *fondamental = docs.FindById(kLcDocFondamental);
    if (!fondamental)
        fondamental = secondaire;
    modeles.secondaire = secondaire->GetContent();
    modeles.fondamental = fondamental->GetContent();
    // Read from the fundamental document, or from the secondary one when it stands in, and applied
    // to both kinds of letter.
    modeles.coordonnee = fondamental->Adresse;
    return true;
}

// Replaces each [Name] by its escaped value, looking in `paires` first and then in `globales`.
// Inserted values are not scanned again, so a password containing brackets is printed as it is.
QByteArray RemplitModeleLettre(const QByteArray &modele, const QStringList &paires, const QStringList &globales)
{
    const QString texte = LcTexteModele(modele);
    QString r;
    r.reserve(texte.size());
    qsizetype i = 0;
    while (i < texte.size()) {
        const qsizetype ouvre = texte.indexOf(QLatin1Char('['), i);
        // Without another opening bracket, or without a closing one, no tag can follow; the rest
        // is copied as it stands after the loop.
        if (ouvre < 0)
            break;
        const qsizetype ferme = texte.indexOf(QLatin1Char(']'), ouvre + 1);
        if (ferme < 0)
            break;
        // The name runs to the nearest "]" and may therefore contain another "[". In "[x [Login]"
        // the first try is "x [Login", which is refused; the next search then finds Login.
        const QString nom = texte.mid(ouvre + 1, ferme - ouvre - 1);
        r += texte.mid(i, ouvre - i);
        if (!nom.contains(QLatin1Char('[')) && LcA(paires, nom)) {
            r += EchappeRtf(LcValeur(paires, nom));
            i = ferme + 1;
        } else if (!nom.contains(QLatin1Char('[')) && LcA(globales, nom)) {
            r += EchappeRtf(LcValeur(globales, nom));
            i = ferme + 1;
        } else {
            // Not a known tag: only the bracket is copied and the scan resumes just after it, so
            // ordinary brackets and unknown names stay in the letter.
            r += QLatin1Char('[');
            i = ouvre + 1;
        }
    }
    r += texte.mid(i);
    return r.toLatin1();
}

// Writes each account's letter in full and adds it to the mail tree. `eleveDeLigne` tells which
// pupil the account was ticked under.
bool RemplitLettresMail(QTreeWidget *arbre, TEcole &ecole, const QList<TParent *> &comptes,
                        const QList<QPair<TParent *, TEleve *>> &eleveDeLigne, QString &erreur)
{
    TModelesLettreConnexion modeles;
    if (!LitModelesLettreConnexion(modeles, erreur))
        return false;
    const QStringList globales = PairesGlobalesLettres();
    QList<TParent *> faits;
    for (TParent *compte : comptes) {
        // An account may come up several times, once per ticked pupil; it gets one letter, at its
        // first position.
        if (!compte || faits.contains(compte))
            continue;
        faits << compte;
        QStringList paires = FillLetterPairs(ecole, *compte);
        TEleve *eleve = nullptr;
        // The first row of this account that names a pupil decides which name and class go with
        // the mail.
        for (const auto &[c, e] : eleveDeLigne)
            if (c == compte && e) {
                eleve = e;
                break;
            }
        if (!eleve) {
            // No ticked row names a pupil: the letter's first pupil stands for it.
            const QList<TLcLien> liens = LcLiensDuCompte(ecole, *compte);
            if (!liens.isEmpty())
                eleve = liens.first().eleve;
        }
        const QString nomEleve = eleve ? eleve->GetNomPrenom() : compte->NOM + QLatin1Char(' ') + compte->PRENOM;
        const QString classeEleve = eleve ? LcClasse(eleve) : QString();
        // These unnumbered names live beside NomEleve1 and ClasseEleve1 without clashing, since
        // lookups include the "=".
        paires << QStringLiteral("NomEleve=") + nomEleve << QStringLiteral("ClasseEleve=") + classeEleve;
        const QByteArray &modele = LettreFondamentale(paires) ? modeles.fondamental : modeles.secondaire;
        const QByteArray rtf = RemplitModeleLettre(modele, paires, globales);
        // MailResponsable is missing for an account without a linked pupil; the recipient is then
        // passed as an empty text.
        QTreeWidgetItem *item =
            AjouteLettreMail(arbre, LcValeur(paires, QStringLiteral("MailResponsable")), nomEleve, classeEleve, rtf);
        SetReportItemFields(item, paires);
    }
    return true;
}

// Lays out the old letter in code. The tags must match the names written by
// RemplitLettresAnciennes and VariablesLettresAnciennes, so rename them together.
QByteArray ModeleLettreAncienne(int destinataire)
{
    QJsonArray v;
    LcEnTete(v);
    if (destinataire == 1) {
        v << LcMemo(QStringLiteral("Attention"), 380, 110, 304, 16,
                    QStringLiteral("A l'attention de [MonsieurOuMadame] [Nom] [Prenom]"));
        v << LcMemo(QStringLiteral("ClasseEleve"), 380, 126, 304, 16, QStringLiteral("Classe : [Classe]"));
    } else {
        v << LcMemo(QStringLiteral("Attention"), 380, 110, 304, 16,
                    QStringLiteral("A l'attention de [MonsieurOuMadame] [Nom] [Prenom]"));
        v << LcMemo(QStringLiteral("AdresseResponsable"), 380, 126, 304, 16, QStringLiteral("[AdresseResponsable]"));
        v << LcMemo(QStringLiteral("LocaliteResponsable"), 380, 142, 304, 16,
                    QStringLiteral("[CPResponsable] [LocaliteResponsable]"));
        v << LcMemo(QStringLiteral("PaysResponsable"), 380, 158, 304, 16, QStringLiteral("[PaysResponsable]"));
    }
    v << LcMemo(QStringLiteral("DateLettre"), 380, 200, 304, 16, QStringLiteral("[LocaliteEcole], le [DateJourLong]"));
    v << LcMemo(QStringLiteral("Confidentiel"), 0, 230, 684, 18, QStringLiteral("CONFIDENTIEL"), 12, true);
    // Running height for everything below the title. For a parent, four pupil rows bring it from
    // 260 to 324, so the salutation lands at 344; a pupil's letter has no such rows and puts it at
    // 280.
    double y = 260;
    if (destinataire != 1) {
        v << LcMemo(QStringLiteral("Concerne"), 0, y, 100, 16, QStringLiteral("Concerne :"), 10, true);
        for (int k = 1; k <= kLcEnfantsMax; ++k, y += 16)
            v << LcMemo(QStringLiteral("Enfant%1").arg(k), 100, y, 584, 16,
                        QStringLiteral("[NomEleve%1] [PrenomEleve%1]  [Classe%1]").arg(k));
    }
    y += 20;
    v << LcMemo(QStringLiteral("Salutation"), 0, y, 684, 16, QStringLiteral("[Salutation]"));
    y += 30;
    QJsonObject corps = LcMemo(QStringLiteral("Corps"), 0, y, 684, 110,
                               QStringLiteral("[PhraseWeb]\nCette plateforme vous permet de suivre la scolarité "
                                              "au jour le jour. Les codes ci-dessous sont personnels et "
                                              "confidentiels : gardez-les en lieu sûr et ne les communiquez "
                                              "à personne."));
    // Marks the body as stretchable, since the length of PhraseWeb varies with the school's
    // address.
    corps[QStringLiteral("stretch")] = true;
    v << corps;
    y += 130;
    v << LcMemo(QStringLiteral("Identifiant"), 0, y, 684, 16,
                QStringLiteral("Pour l'identification, votre identifiant (pseudo) : [Login]"), 10, true);
    v << LcMemo(QStringLiteral("MotDePasse"), 0, y + 18, 684, 16,
                QStringLiteral("Pour l'authentification, votre mot de passe : [MotPasse]"), 10, true);
    v << LcMemo(QStringLiteral("Direction"), 380, y + 80, 304, 16, QStringLiteral("[Direction]"));
    v << LcMemo(QStringLiteral("DirectionTitre"), 380, y + 96, 304, 16, QStringLiteral("[DirectionTitre]"));
    return LcModele(destinataire == 1 ? QStringLiteral("DocumentPlateFormeEleve") : QStringLiteral("DocumentPlateforme2"),
                    v);
}

// Lays out the frame of the new letter; its text comes from the stored documents. The view names
// matter here, because TRapportLettreConnexion shows or hides views by them.
QByteArray ModeleLettreNouvelle()
{
    QJsonArray v;
    LcEnTete(v);
    // The recipient's block, printed when the documents carry the address.
    v << LcMemo(QStringLiteral("Rich5Nom"), 380, 110, 304, 16,
                QStringLiteral("Monsieur ou Madame [NomResponsable] [PrenomResponsable]"));
    v << LcMemo(QStringLiteral("Rich5Adresse"), 380, 126, 304, 16, QStringLiteral("[AdresseResponsable]"));
    v << LcMemo(QStringLiteral("Rich5Localite"), 380, 142, 304, 16,
                QStringLiteral("[CPResponsable] [LocaliteResponsable]"));
    v << LcMemo(QStringLiteral("Rich5Pays"), 380, 158, 304, 16, QStringLiteral("[PaysResponsable]"));
    // Both bodies occupy the same rectangle, which works only because EnterRect lets a single one
    // through for each letter.
    for (const char *nom : {"MyRTF0", "MyRTF1"}) {
        QJsonObject corps = LcVue(QStringLiteral("richText"), QLatin1String(nom), 0, 200, 684, 760);
        corps[QStringLiteral("stretch")] = true;
        v << corps;
    }
    return LcModele(QStringLiteral("DocConnexionNew"), v);
}

// ---------------------------------------------------------------- entry points

bool PrintConnectionLetters(QWidget *parent, TEcole &ecole, const QList<QPair<QString, TBaseObject *>> &liste,
                            int destinataire)
{
    Q_UNUSED(parent);
    if (liste.isEmpty()) {
        ShowWarning(QStringLiteral("Aucune information sélectionnée"));
        return false;
    }
    // Declared before the report, which keeps using its address, so it is destroyed after it.
    QTreeWidget arbre;
    try {
        RemplitLettresAnciennes(&arbre, ecole, liste, destinataire);
    } catch (const Secrets::ESecretError &e) {
        ShowError(e.Message());
        return false;
    }
    TRapport rapport(QStringLiteral("Document d'accès à la plateforme internet"), ModeleLettreAncienne(destinataire),
                     &arbre);
    rapport.SetVariables(VariablesLettresAnciennes(destinataire));
    rapport.SetPicture(LcLogo());
    // From here the result is true: it says that the report was opened, not that anything was
    // printed.
    rapport.ShowReport();
    return true;
}

// Prints the letters with the bodies of the stored documents. These are read before any pairs are
// built, so a missing document is reported first.
bool PrintNewConnectionLetters(QWidget *parent, TEcole &ecole, const QList<TParent *> &comptes)
{
    Q_UNUSED(parent);
    if (comptes.isEmpty()) {
        ShowInfo(QStringLiteral("Veuillez cocher un ou plusieurs parents possédant un accès"));
        return false;
    }
    TModelesLettreConnexion modeles;
    QString erreur;
    if (!LitModelesLettreConnexion(modeles, erreur)) {
        ShowError(erreur);
        return false;
    }
    QTreeWidget arbre;
    try {
        // Unlike the mailing, this loop does not remove duplicates: an account listed twice gives
        // two letters.
        for (TParent *compte : comptes)
            if (compte)
                AddReportItem(&arbre, nullptr, compte->NOM, FillLetterPairs(ecole, *compte));
    } catch (const Secrets::ESecretError &e) {
        ShowError(e.Message());
        return false;
    }
    TRapportLettreConnexion rapport(QStringLiteral("Document de connexion à la plateforme internet"),
                                    ModeleLettreNouvelle(), &arbre, modeles.coordonnee);
    // Secondary first, then fundamental: the same order as MyRTF0 and MyRTF1, which EnterRect
    // assigns to those two kinds.
    rapport.AddRtfStream(modeles.secondaire);
    rapport.AddRtfStream(modeles.fondamental);
    QStringList globales = PairesGlobalesLettres();
    globales << QStringLiteral("COORDONNEE=") + (modeles.coordonnee ? QStringLiteral("1") : QStringLiteral("0"));
    rapport.SetVariables(globales);
    rapport.SetPicture(LcLogo());
    rapport.ShowReport();
    return true;
}

// Mails the same letters. Here the tags are replaced before the window opens, so each tree item
// already holds its finished text.
bool MailConnectionLetters(QWidget *parent, TEcole &ecole, const QList<TParent *> &comptes,
                           const QList<QPair<TParent *, TEleve *>> &eleveDeLigne)
{
    if (comptes.isEmpty()) {
        ShowInfo(QStringLiteral("Veuillez cocher un ou plusieurs parents possédant un accès"));
        return false;
    }
    QTreeWidget arbre;
    QString erreur;
    try {
        // Two kinds of failure arrive here: a missing document returns false with its message,
        // while a password that cannot be decrypted throws. Either way the window is not opened.
        if (!RemplitLettresMail(&arbre, ecole, comptes, eleveDeLigne, erreur)) {
            ShowError(erreur);
            return false;
        }
    } catch (const Secrets::ESecretError &e) {
        ShowError(e.Message());
        return false;
    }
    // The window works on the local tree, so it must be shown modally: the tree disappears when
    // this function returns.
    TFrmEnvoiMailGenerique fenetre(parent);
    fenetre.Init(&arbre, QStringLiteral("Connexion à la plateforme Lumeval"));
    fenetre.ShowRecipients();
    ShowModal(fenetre);
    return true;
}
