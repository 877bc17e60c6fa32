/*
 * Manages the letters and documents a school can edit, and the field names and values that go into
 * them. TDocUsers loads the rows of DOCUMENT_USER without their content; a TDocUser reads or
 * writes its own content on demand, through the database pointer the list gave it and its Id. The
 * pickers list the fields offered for a category, in brackets, and DocUserPreviewFields supplies
 * sample values under the same names without brackets. The last two functions produce the
 * variables of a transfer form and of the school's identity.
 */
#include "documents/Class_DocUsers.h"

#include "core/FieldFlags.h"
#include "core/GlobalRecords.h"
#include "core/MajConditionnee.h"
#include "core/base/Collation.h"
#include "core/base/DateRoutines.h"
#include "documents/LetterPrinting.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"

#include <QCollator>
#include <QHash>
#include <algorithm>
#include <array>

namespace {

// The common precondition of the content methods: the document needs a database and an Id of at
// least 1, which a document that was not saved yet lacks. It returns the pointer so that the check
// can sit inside a TQuery's constructor call, and it throws before any SQL is run.
TDatabase *DocUserDatabase(const TDocUser &doc, TDatabase *db)
{
    if (!db || doc.Id < 1)
        throw EDistributor(
            QStringLiteral("Le document « %1 » n'est pas encore enregistré : son contenu ne peut "
                           "pas être lu ni écrit.")
                .arg(doc.Libelle));
    return db;
}

// Source form of a picker line. Plain literals keep the long tables below readable;
// DocUserFieldList does the conversion and adds the brackets.
struct TDocUserFieldRow
{
    const char *label;
    const char *field; // without brackets; null for a heading
};

// "NomEleve" becomes "[NomEleve]", while a heading gets an empty field text, which is how a reader
// of the list can tell it from a field. Labels are read as UTF-8 for their accents; field names
// are plain ASCII, so Latin-1 is enough.
QList<TDocUserField> DocUserFieldList(std::initializer_list<TDocUserFieldRow> rows)
{
    QList<TDocUserField> list;
    for (const TDocUserFieldRow &r : rows)
        list.append({QString::fromUtf8(r.label),
                     r.field ? QLatin1Char('[') + QLatin1String(r.field) + QLatin1Char(']') : QString()});
    return list;
}

// The pickers: the fields a module that prints the category fills.
const std::array<QList<TDocUserField>, kDocUserCategories> &DocUserPickers()
{
    // Built by the lambda on the first call and kept for the life of the program, so references to
    // a list stay valid. A category that is not assigned below, such as the one for absences,
    // keeps an empty list.
    static const std::array<QList<TDocUserField>, kDocUserCategories> pickers = [] {
        std::array<QList<TDocUserField>, kDocUserCategories> p;
        p[dcInscription] = DocUserFieldList({
            {"----Info élève----", nullptr},
            {"Nom de l'élève", "NomEleve"},
            {"Prénom de l'élève", "PrenomEleve"},
            {"Classe de l'élève", "ClasseEleve"},
            {"Matricule", "Matricule"},
            {"Numéro national", "NumeroNational"},
            {"sexe", "Sexe"},
            {"nationalité", "Nationalite"},
            {"date de naissance", "DateNaissance"},
            {"localité naissance", "LocaliteNaissance"},
            {"pays naissance", "PaysNaissance"},
            {"----Info adresse----", nullptr},
            {"Adresse élève", "AdresseEleve"},
            {"code postal élève", "CodePostalEleve"},
            {"localité élève", "LocaliteEleve"},
            {"pays élève", "PaysEleve"},
            {"Civilité responsable 1", "CiviliteResponsable1"},
            {"Nom responsable 1", "NomResponsable1"},
            {"Prénom responsable 1", "PrenomResponsable1"},
            {"Adresse responsable 1", "AdresseResponsable1"},
            {"code postal responsable 1", "CodePostalResponsable1"},
            {"localité responsable 1", "LocaliteResponsable1"},
            {"pays responsable 1", "PaysResponsable1"},
            {"Civilité responsable 2", "CiviliteResponsable2"},
            {"Nom responsable 2", "NomResponsable2"},
            {"Prénom responsable 2", "PrenomResponsable2"},
            {"Adresse responsable 2", "AdresseResponsable2"},
            {"code postal responsable 2", "CodePostalResponsable2"},
            {"localité responsable 2", "LocaliteResponsable2"},
            {"pays responsable 2", "PaysResponsable2"},
            {"----Info Père----", nullptr},
            {"Nom père", "NomPere"},
            {"Prénom père", "PrenomPere"},
            {"Adresse père", "AdressePere"},
            {"code postal père", "CodePostalPere"},
            {"localité père", "LocalitePere"},
            {"pays père", "PaysPere"},
            {"Date de naissance père", "DateNaissancePere"},
            {"Lieu de naissance père", "LieuPaysNaissancePere"},
            {"----Info Mère----", nullptr},
            {"Nom mère", "NomMere"},
            {"Prénom mère", "PrenomMere"},
            {"Adresse mère", "AdresseMere"},
            {"code postal mère", "CodePostalMere"},
            {"localité mère", "LocaliteMere"},
            {"pays mère", "PaysMere"},
            {"Date de naissance mère", "DateNaissanceMere"},
            {"Lieu de naissance mère", "LieuPaysNaissanceMere"},
            {"----Info études----", nullptr},
            {"implantation", "Implantation"},
            {"code classe", "CodeClasse"},
            {"code grille", "CodeGrille"},
            {"sous classe", "SousClasse"},
            {"date inscription", "DateInscription"},
            {"langue 1", "Langue1"},
            {"langue 2", "Langue2"},
            {"langue 3", "Langue3"},
            {"choix philosophique", "ChoixPhilosophique"},
            {"option", "Option"},
            {"type enseignement", "TypeEnseignement"},
            {"année d'étude", "AnneeEtude"},
            {"----Ecole ----", nullptr},
            {"Nom Direction", "NomDirection"},
            {"Prénom Direction", "PrenomDirection"},
            {"Fonction Direction", "FonctionDirection"},
            {"----Ecole précédente----", nullptr},
            {"NomEcolePrec", "NomEcolePrec"},
            {"AdresseEcolePrec", "AdresseEcolePrec"},
            {"CPEcolePrec", "CPEcolePrec"},
            {"LocaliteEcolePrec", "LocaliteEcolePrec"},
            {"----Divers----", nullptr},
            {"Date du jour", "DateJour"},
            {"Année scolaire", "AnneeScolaire"},
        });
        // The meal letters; fees and childcare begin the same way.
        const std::initializer_list<TDocUserFieldRow> repas = {
            {"Nom", "Nom"},
            {"Prénom", "Prenom"},
            {"Nom responsable", "NomResponsable"},
            {"Prénom responsable", "PrenomResponsable"},
            {"Adresse", "Adresse"},
            {"Code Postal", "CodePostal"},
            {"Localité", "Localite"},
            {"Année Scolaire", "AnneeScolaire"},
            {"Classe", "Classe"},
            {"Communication structurée", "CommunicationStructuree"},
            {"N° Compte bancaire école", "CompteBancaireEcole"},
            {"Date du jour", "DateJour"},
            {"Découvert autorisé", "DecouvertAutorise"},
            {"Seuil d'alerte", "SeuilAlerte"},
            {"Solde repas", "SoldeRepas"},
        };
        // Has to be filled before the fees and childcare lists, which copy its first entries by
        // position. Inserting or moving a line in the meal table shifts what those copies contain.
        p[dcRepas] = DocUserFieldList(repas);
        // The first 11 entries run from the name to the school's bank account. The day's date,
        // entry 12, is left out because the fees list adds it further down, among its other dates.
        QList<TDocUserField> frais = p[dcRepas].mid(0, 11);
        // Entry 5, counted from 0, is the postal code. The change affects this copy's label alone:
        // its field stays [CodePostal] and the meal list keeps its own label.
        frais[5].label = QStringLiteral("code postal");
        frais += DocUserFieldList({
            {"Libellé du frais", "LibelleFrais"},
            {"Montant du frais", "MontantFrais"},
            {"Date du frais", "DateFrais"},
            {"Date du jour", "DateJour"},
            {"Date du dernier rappel", "DateDernierRappel"},
            {"Date limite de paiement", "DateLimitePaiement"},
            {"Montant restant à payer", "MontantRestantAPayer"},
            {"Numero de versement", "NoVersement"},
            {"Montant du versement", "MontantVersement"},
            {"Date du versement", "DateVersement"},
            {"Solde global", "SoldeGlobal"},
            {"Ecole localité", "LocaliteEcole"},
        });
        p[dcFraisScolaire] = frais;
        // Takes 12 entries, one more than the fees, so the day's date is included; the meal
        // overdraft, alert threshold and balance that follow it are replaced by the childcare
        // balance.
        p[dcGarderies] = p[dcRepas].mid(0, 12) + DocUserFieldList({{"Solde garderie", "SoldeGarderie"}});
        QList<TDocUserField> lumeval = DocUserFieldList({{"---- Info élèves ----", nullptr}});
        const char *const rangs[] = {"1er", "2e", "3e", "4e"};
        // A letter can name up to four children, with three numbered fields for each. The label
        // uses the ordinal and the field the plain number: i = 1 gives "Nom du 2e enfant" and
        // [NomEleve2].
        for (int i = 0; i < 4; ++i) {
            const QString n = QString::number(i + 1);
            const QString rang = QLatin1String(rangs[i]);
            lumeval.append(
                {QStringLiteral("Nom du %1 enfant").arg(rang), QStringLiteral("[NomEleve%1]").arg(n)});
            lumeval.append(
                {QStringLiteral("Prénom du %1 enfant").arg(rang), QStringLiteral("[PrenomEleve%1]").arg(n)});
            lumeval.append(
                {QStringLiteral("Classe du %1 enfant").arg(rang), QStringLiteral("[ClasseEleve%1]").arg(n)});
        }
        lumeval += DocUserFieldList({
            {"---- Info connexion ----", nullptr},
            {"Lien vers la plateforme", "AdresseLMV"},
            {"Code de connexion", "Login"},
            {"Mot de passe", "MotPasse"},
            {"---- Ecole ----", nullptr},
            {"Localité de l'école", "LocaliteEcole"},
            {"Nom Direction", "NomDirection"},
            {"Prénom Direction", "PrenomDirection"},
            {"Fonction Direction", "FonctionDirection"},
            {"---- Divers ----", nullptr},
            {"Date du jour", "DateJour"},
            {"Année scolaire", "AnneeScolaire"},
        });
        p[dcLumeval] = lumeval;
        p[dcDiscipline] = DocUserFieldList({
            {"---- Info élèves ----", nullptr},
            {"Nom", "NomEleve"},
            {"Prénom", "PrenomEleve"},
            {"Date de naissance", "DateNaissance"},
            {"Classe", "Classe"},
            {"---- Discipline ----", nullptr},
            {"Date du fait", "DateFait"},
            {"Résumé du fait", "ResumeFait"},
            {"Libellé de la sanction", "LibelleSanction"},
            {"Horaire de la sanction", "HoraireSanction"},
            {"Lieu de la sanction", "LieuSanction"},
            {"Sanction reportée", "SanctionReportee"},
            {"Date de la sanction", "DateSanction"},
            {"Heure de la sanction", "HeureSanction"},
            {"Nom du professeur", "NomProfesseur"},
            {"Travail imposé", "TravailImpose"},
            {"---- Divers ----", nullptr},
            {"Date du jour", "DateJour"},
        });
        p[dcActivites] = DocUserFieldList({
            {"---- Info élèves ----", nullptr},
            {"Nom", "NomEleve"},
            {"Prénom", "PrenomEleve"},
            {"Classe", "Classe"},
            {"---- Activité ----", nullptr},
            {"Date de l'activité", "DateActivite"},
            {"Heure de l'activité", "HeureActivite"},
            {"Lieu de l'activité", "LieuActivite"},
            {"Objet de l'activité", "ObjetActivite"},
            {"Lieu de départ", "LieuDepart"},
            {"Lieu de retour", "LieuRetour"},
            {"Coût de l'activité", "CoutActivite"},
            {"Remarques complémentaires", "RemarqueActivite"},
            {"Organisateur de l'activité", "OrganisateurActivite"},
            {"Encadrants de l'activité", "EncadrantsActivite"},
            {"Intra-Extra Muros", "TypeActivite"},
            {"---- Divers ----", nullptr},
            {"Date du jour", "DateJour"},
            {"Localité école", "LocaliteEcole"},
        });
        return p;
    }();
    return pickers;
}

// Drops every character Qt counts as a space, which includes tabs and non-breaking spaces, not
// just the ordinary blank.
QString DocUserWithoutBlanks(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

// "BE12 3456 7890 1234": the account as it is read aloud.
QString DocUserGroupedByFour(const QString &text)
{
    // Existing blanks go first, so an account typed with its own grouping is grouped afresh
    // instead of having blanks counted as characters.
    const QString bare = DocUserWithoutBlanks(text);
    QStringList groups;
    // mid stops at the end of the text, so a last group can be shorter than four: ten characters
    // give groups of 4, 4 and 2. An empty text gives no group and an empty result.
    for (qsizetype i = 0; i < bare.size(); i += 4)
        groups << bare.mid(i, 4);
    return groups.join(QLatin1Char(' '));
}

} // namespace

QString DocUserCategoryLabel(int category)
{
    // The position in this array is the category number, so the order has to follow the category
    // constants. A number outside the range gives an empty label.
    static const char *const labels[kDocUserCategories] = {
        "Inscription",  "Repas",    "Frais scolaire", "Absences",     "Discipline",
        "Signalétique", "Bulletin", "Stage",          "Bibliothèque", "Personnel",
        "Garderies",    "Lumeval",  "Activités",
    };
    return category >= 0 && category < kDocUserCategories ? QString::fromUtf8(labels[category]) : QString();
}

// A missing row and a NULL content both give an empty array, so the caller cannot tell them apart
// from an empty document. Reading needs no right, unlike the two methods that save.
QByteArray TDocUser::GetContent() const
{
    QByteArray content;
    WithDistributorErrors([&] {
        TQuery q(DocUserDatabase(*this, m_db));
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT CONTENU FROM DOCUMENT_USER WHERE DOCUMENT_USER_ID = :iId"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(Id);
        q.Open();
        // Reverses the conversion made when saving: the column holds one character per byte, so
        // byte 0xE9 is stored as "é" and comes back as 0xE9. Another encoding here would alter the
        // bytes beyond ASCII.
        if (!q.IsEmpty() && !q.Fields(0).IsNull())
            content = q.Fields(0).AsString().toLatin1();
    });
    return content;
}

// Overwrites the stored content without comparing it with what was there before; SaveEditedContent
// is the variant that passes on the text the user started from. The right is checked before the
// database is touched.
void TDocUser::SaveContent(const QByteArray &rtf)
{
    ExigeDroit();
    WithDistributorErrors([&] {
        TQuery q(DocUserDatabase(*this, m_db));
        q.SQL().Add(
            QStringLiteral("UPDATE DOCUMENT_USER SET CONTENU = :sContenu WHERE DOCUMENT_USER_ID = :iId"));
        // Latin-1 maps the 256 byte values to the first 256 characters one to one, so the bytes
        // survive the trip through a text column and GetContent can restore them.
        q.ParamByName(QStringLiteral("sContenu")).SetAsString(QString::fromLatin1(rtf));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(Id);
        q.ExecSQL();
        // An UPDATE that matches no row is not an SQL error. Without this test, saving a document
        // that was deleted in the meantime would look successful and the text would be lost.
        if (q.RowsAffected() < 1)
            throw EDistributor(
                QStringLiteral("Le document %1 (« %2 ») n'existe pas dans la base de données : son "
                               "contenu n'a pas été enregistré.")
                    .arg(Id)
                    .arg(Libelle));
    });
}

// Takes the content as it was shown to the user along with the new one and gives both to
// MajConditionnee, in the same Latin-1 form the column uses. Both must come from the same kind of
// content as GetContent returns, or the comparison would be made on different text.
void TDocUser::SaveEditedContent(const QByteArray &shown, const QByteArray &rtf)
{
    ExigeDroit();
    // Called for its check alone: a document without a row is refused before its Id is used as a
    // key.
    DocUserDatabase(*this, m_db);
    const TMajConditionnee fait = MajConditionnee(
        QStringLiteral("DOCUMENT_USER"), {{QStringLiteral("DOCUMENT_USER_ID"), Id}},
        {{QStringLiteral("CONTENU"), QStringLiteral("Document « %1 »").arg(Libelle), QString::fromLatin1(shown),
          QString::fromLatin1(rtf)}});
    // The missing row is the one outcome handled here, and it gives the same message as
    // SaveContent.
    if (fait == TMajConditionnee::LigneAbsente)
        throw EDistributor(QStringLiteral("Le document %1 (« %2 ») n'existe pas dans la base de données : son "
                                          "contenu n'a pas été enregistré.")
                               .arg(Id)
                               .arg(Libelle));
}

TDocUsers::TDocUsers(TDatabase *db) : TDistributor(false, db)
{
    Load();
}

void TDocUsers::SetSQL()
{
    // CONTENU is left out on purpose: the list loads quickly and GetContent fetches a text when it
    // is needed.
    SelectSQL =
        QStringLiteral("SELECT DOCUMENT_USER_ID, LIBELLE, TYPE_DOC, FLG_EN_TETE, FLG_ADRESSE, TYPE_ENVOI, "
                       "FLG_VIREMENT FROM DOCUMENT_USER ORDER BY LIBELLE");
    KeyField = QStringLiteral("DOCUMENT_USER_ID");
    CounterName = QStringLiteral("DOCUMENT_USER");
}

void TDocUsers::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *d = new TDocUser;
        Items.append(d);
        // The content methods work on the document without its list, so the document has to know
        // the database its row came from.
        d->m_db = q.Database();
        d->Id = q.FieldByName(QStringLiteral("DOCUMENT_USER_ID")).AsInteger();
        d->Libelle = q.FieldByName(QStringLiteral("LIBELLE")).AsString();
        d->TypeDoc = q.FieldByName(QStringLiteral("TYPE_DOC")).AsInteger();
        d->EnTete = FlagIsOne(q.FieldByName(QStringLiteral("FLG_EN_TETE")));
        d->Adresse = FlagIsOne(q.FieldByName(QStringLiteral("FLG_ADRESSE")));
        d->Virement = FlagIsOne(q.FieldByName(QStringLiteral("FLG_VIREMENT")));
        d->TypeEnvoi = q.FieldByName(QStringLiteral("TYPE_ENVOI")).AsInteger();
        // Low ids belong to the documents delivered with the program. The flag is derived from the
        // id and has no column; Remove relies on it.
        d->Systeme = d->Id < kFirstSchoolDocUserId;
        q.Next();
    }
    // The query's ORDER BY follows the database's own collation, which may place accents and
    // capitals differently, so the order is settled here.
    SortByLibelle();
}

// Orders the items by French rules without regard to case. The sort is stable, so labels that
// compare equal, such as "Rappel" and "rappel", keep their relative order. It moves the pointers
// within Items: an index held from before the call may point to another document, while a TDocUser
// pointer stays good.
void TDocUsers::SortByLibelle()
{
    const QCollator &collator = FrenchCollator(Qt::CaseInsensitive);
    std::stable_sort(Items.begin(), Items.end(), [&collator](const TBaseObject *a, const TBaseObject *b) {
        return collator.compare(static_cast<const TDocUser *>(a)->Libelle,
                                static_cast<const TDocUser *>(b)->Libelle) < 0;
    });
}

// Copies the editable properties to the current row of the query. The content is not among them
// and is saved by the document itself, and Systeme is not stored because loading derives it from
// the id.
void TDocUsers::WriteItem(int index)
{
    TDocUser *d = GetItem(index);
    TQuery &q = *Query;
    q.FieldByName(QStringLiteral("LIBELLE")).SetAsString(d->Libelle);
    q.FieldByName(QStringLiteral("TYPE_DOC")).SetAsInteger(d->TypeDoc);
    q.FieldByName(QStringLiteral("TYPE_ENVOI")).SetAsInteger(d->TypeEnvoi);
    SetFlagOneOrZero(q.FieldByName(QStringLiteral("FLG_EN_TETE")), d->EnTete);
    SetFlagOneOrZero(q.FieldByName(QStringLiteral("FLG_ADRESSE")), d->Adresse);
    SetFlagOneOrZero(q.FieldByName(QStringLiteral("FLG_VIREMENT")), d->Virement);
}

bool TDocUsers::Save()
{
    const bool saved = TDistributor::Save();
    // A new or renamed document takes its place among the others.
    SortByLibelle();
    return saved;
}

TDocUser *TDocUsers::FindById(int id) const
{
    return FindItemById<TDocUser>(Items, id);
}

TDocUser *TDocUsers::Add(TDocUser *item)
{
    // Gives a new document the same database as the loaded ones. This alone does not make its
    // content accessible: the Id also has to reach 1 or more, so the row is saved first and the
    // content after it. The item must not be null.
    item->m_db = Query->Database();
    TDistributor::Add(item);
    return item;
}

void TDocUsers::Remove(TDocUser *item)
{
    // Refused before Delete is called, so a delivered document stays in the list and in the
    // database.
    if (item && item->Systeme)
        throw EDistributor(
            QStringLiteral("Impossible de supprimer ce document.\nCe document est indispensable au "
                           "fonctionnement du module."));
    Delete(item);
}

// Replaces what the list held with a label and a pointer for each document of the type, in the
// order of Items. The pointers refer to the documents of this TDocUsers and are no copies, so they
// must not be used once a document or the whole list is gone.
void TDocUsers::ListByType(int type, TDocUserLines &list) const
{
    list.clear();
    for (TBaseObject *item : Items) {
        auto *d = static_cast<TDocUser *>(item);
        if (d->TypeDoc == type)
            list.append({d->Libelle, d});
    }
}

TDocUsers *TEcole::GetDocUsers()
{
    // Created without a database argument, so the default declared for the constructor applies.
    return Cache(TCacheEcole::DocUsers).GetOrCreate<TDocUsers>([] { return std::make_unique<TDocUsers>(); });
}

// ---- Pickers and samples

const QList<TDocUserField> &DocUserFieldPicker(int category)
{
    // A reference is returned, so an unknown category needs an empty list that outlives the call;
    // a temporary would leave the caller with a dangling reference.
    static const QList<TDocUserField> none;
    return category >= 0 && category < kDocUserCategories ? DocUserPickers()[size_t(category)] : none;
}

// Follows the Belgian structured communication: ten digits, then two check digits that are the
// remainder by 97. Here 2657270191 leaves 5, hence the ending 05. Changing a digit means computing
// the last two again.
QString DocUserSampleCommunication()
{
    return QStringLiteral("+++265/7270/19105+++");
}

// Returns a sample value for the fields of the various categories together, so one list serves any
// document. A field added to a picker needs an entry here under the same name, without brackets,
// to get a value. Most people and amounts are fixed, while the head's name, the school's account
// and its town come from GlobalParams, so the preview shows the school's own settings.
QList<QPair<QString, QString>> DocUserPreviewFields(int documentId, bool coordonnee, TDateTime today)
{
    // The short form serves the dates of fees, payments, sanctions and activities; DateJour uses
    // the long form, as DocUserSchoolVariables does.
    const QString date = FormatDateShort(today);
    // A year that is not set (0 or less) gives an empty text rather than "0 - 1"; 2024 gives "2024
    // - 2025".
    const QString annee = GlobalParams.ANNEE > 0
                              ? QStringLiteral("%1 - %2").arg(GlobalParams.ANNEE).arg(GlobalParams.ANNEE + 1)
                              : QString();
    // Fictitious people: a pupil, her mother and father, a brother.
    const std::pair<const char *, QString> samples[] = {
        {"NomEleve", QStringLiteral("DUPONT")},
        {"PrenomEleve", QStringLiteral("Lucie")},
        {"ClasseEleve", QStringLiteral("3A")},
        {"Matricule", QStringLiteral("20240153")},
        {"NumeroNational", QStringLiteral("12.03.15-123.45")},
        {"Sexe", QStringLiteral("F")},
        {"Nationalite", QStringLiteral("Belge")},
        {"DateNaissance", QStringLiteral("15/03/2012")},
        {"LocaliteNaissance", QStringLiteral("Namur")},
        {"PaysNaissance", QStringLiteral("Belgique")},
        {"AdresseEleve", QStringLiteral("Rue des Lilas 14")},
        {"CodePostalEleve", QStringLiteral("5000")},
        {"LocaliteEleve", QStringLiteral("Namur")},
        {"PaysEleve", QStringLiteral("Belgique")},
        {"CiviliteResponsable1", QStringLiteral("Madame")},
        {"NomResponsable1", QStringLiteral("DUPONT")},
        {"PrenomResponsable1", QStringLiteral("Isabelle")},
        {"AdresseResponsable1", QStringLiteral("Rue des Lilas 14")},
        {"CodePostalResponsable1", QStringLiteral("5000")},
        {"LocaliteResponsable1", QStringLiteral("Namur")},
        {"PaysResponsable1", QStringLiteral("Belgique")},
        {"CiviliteResponsable2", QStringLiteral("Monsieur")},
        {"NomResponsable2", QStringLiteral("MARTIN")},
        {"PrenomResponsable2", QStringLiteral("Marc")},
        {"AdresseResponsable2", QStringLiteral("Avenue de la Gare 3")},
        {"CodePostalResponsable2", QStringLiteral("5100")},
        {"LocaliteResponsable2", QStringLiteral("Jambes")},
        {"PaysResponsable2", QStringLiteral("Belgique")},
        {"NomPere", QStringLiteral("MARTIN")},
        {"PrenomPere", QStringLiteral("Marc")},
        {"AdressePere", QStringLiteral("Avenue de la Gare 3")},
        {"CodePostalPere", QStringLiteral("5100")},
        {"LocalitePere", QStringLiteral("Jambes")},
        {"PaysPere", QStringLiteral("Belgique")},
        {"DateNaissancePere", QStringLiteral("02/07/1980")},
        {"LieuPaysNaissancePere", QStringLiteral("Liège (Belgique)")},
        {"NomMere", QStringLiteral("DUPONT")},
        {"PrenomMere", QStringLiteral("Isabelle")},
        {"AdresseMere", QStringLiteral("Rue des Lilas 14")},
        {"CodePostalMere", QStringLiteral("5000")},
        {"LocaliteMere", QStringLiteral("Namur")},
        {"PaysMere", QStringLiteral("Belgique")},
        {"DateNaissanceMere", QStringLiteral("21/11/1982")},
        {"LieuPaysNaissanceMere", QStringLiteral("Dinant (Belgique)")},
        {"Implantation", QStringLiteral("Implantation principale")},
        {"CodeClasse", QStringLiteral("3A")},
        {"CodeGrille", QStringLiteral("3GT")},
        {"SousClasse", QStringLiteral("3A1")},
        {"DateInscription", QStringLiteral("01/09/2024")},
        {"Langue1", QStringLiteral("Néerlandais")},
        {"Langue2", QStringLiteral("Anglais")},
        {"Langue3", QStringLiteral("Allemand")},
        {"ChoixPhilosophique", QStringLiteral("Morale")},
        {"Option", QStringLiteral("Sciences")},
        {"TypeEnseignement", QStringLiteral("Général")},
        {"AnneeEtude", QStringLiteral("3e année")},
        {"NomDirection", GlobalParams.DIR_NOM},
        {"PrenomDirection", GlobalParams.DIR_PRENOM},
        {"FonctionDirection", GlobalParams.DIR_FONCT},
        {"NomEcolePrec", QStringLiteral("Ecole communale des Prés")},
        {"AdresseEcolePrec", QStringLiteral("Rue du Moulin 2")},
        {"CPEcolePrec", QStringLiteral("5020")},
        {"LocaliteEcolePrec", QStringLiteral("Malonne")},
        {"DateJour", FormatDateLong(today)},
        {"AnneeScolaire", annee},
        {"Nom", QStringLiteral("DUPONT")},
        {"Prenom", QStringLiteral("Lucie")},
        {"NomResponsable", QStringLiteral("DUPONT")},
        {"PrenomResponsable", QStringLiteral("Isabelle")},
        {"Adresse", QStringLiteral("Rue des Lilas 14")},
        {"CodePostal", QStringLiteral("5000")},
        {"Localite", QStringLiteral("Namur")},
        {"Classe", QStringLiteral("3A")},
        {"CommunicationStructuree", DocUserSampleCommunication()},
        {"CompteBancaireEcole", DocUserGroupedByFour(GlobalParams.REPA_COMPT)},
        {"DecouvertAutorise", QStringLiteral("10,00 €")},
        {"SeuilAlerte", QStringLiteral("5,00 €")},
        {"SoldeRepas", QStringLiteral("-12,50 €")},
        {"LibelleFrais", documentId == 116 ? QStringLiteral("Excursion au château de Namur")
                                           : QStringLiteral("Frais de photocopies")},
        {"MontantFrais", QStringLiteral("25,00 €")},
        {"DateFrais", date},
        {"DateDernierRappel", date},
        {"DateLimitePaiement", date},
        {"MontantRestantAPayer", QStringLiteral("15,00 €")},
        {"NoVersement", QStringLiteral("1")},
        {"MontantVersement", QStringLiteral("10,00 €")},
        {"DateVersement", date},
        {"SoldeGlobal", QStringLiteral("-15,00 €")},
        {"LocaliteEcole", GlobalParams.LOCA_ECOLE},
        {"SoldeGarderie", QStringLiteral("-8,40 €")},
        {"NomEleve1", QStringLiteral("DUPONT")},
        {"PrenomEleve1", QStringLiteral("Lucie")},
        {"ClasseEleve1", QStringLiteral("3A")},
        {"NomEleve2", QStringLiteral("DUPONT")},
        {"PrenomEleve2", QStringLiteral("Hugo")},
        {"ClasseEleve2", QStringLiteral("1B")},
        {"NomEleve3", QStringLiteral("MARTIN")},
        {"PrenomEleve3", QStringLiteral("Emma")},
        {"ClasseEleve3", QStringLiteral("M2")},
        {"NomEleve4", QStringLiteral("MARTIN")},
        {"PrenomEleve4", QStringLiteral("Noah")},
        {"ClasseEleve4", QStringLiteral("P5")},
        {"AdresseLMV", QStringLiteral("https://ecole.lumeval.be")},
        {"Login", QStringLiteral("dupont.isabelle")},
        {"MotPasse", QStringLiteral("Tournesol-47")},
        {"DateFait", date},
        {"ResumeFait", QStringLiteral("Bavardages répétés pendant le cours")},
        {"LibelleSanction", QStringLiteral("Retenue")},
        {"HoraireSanction", QStringLiteral("mercredi de 13h00 à 15h00")},
        {"LieuSanction", QStringLiteral("Salle d'étude")},
        {"SanctionReportee", QStringLiteral("Non")},
        {"DateSanction", date},
        {"HeureSanction", QStringLiteral("13:00")},
        {"NomProfesseur", QStringLiteral("Jean Exemple")},
        {"TravailImpose", QStringLiteral("Copier le règlement d'ordre intérieur")},
        {"DateActivite", date},
        {"HeureActivite", QStringLiteral("08:30")},
        {"LieuActivite", QStringLiteral("Citadelle de Namur")},
        {"ObjetActivite", QStringLiteral("Visite guidée")},
        {"LieuDepart", QStringLiteral("Parking de l'école")},
        {"LieuRetour", QStringLiteral("Parking de l'école")},
        {"CoutActivite", QStringLiteral("12,00 €")},
        {"RemarqueActivite", QStringLiteral("Prévoir un pique-nique")},
        {"OrganisateurActivite", QStringLiteral("Mme Lambert")},
        {"EncadrantsActivite", QStringLiteral("M. Renard, Mme Petit")},
        {"TypeActivite", QStringLiteral("Extra-muros")},
    };
    QList<QPair<QString, QString>> fields;
    // One place more than the samples, for COORDONNEE appended after the loop.
    fields.reserve(int(std::size(samples)) + 1);
    for (const auto &[name, value] : samples)
        fields.append({QLatin1String(name), value});
    // Comes from the caller's choice and not from the sample table. It is sent in both cases, as
    // "1" or "0", so the document finds the variable defined either way.
    fields.append({QStringLiteral("COORDONNEE"), coordonnee ? QStringLiteral("1") : QStringLiteral("0")});
    return fields;
}

// Spreads each text over the boxes of a printed transfer form, one character and one variable per
// box. The name is the zone's prefix and a number from 1, so an account starting with "BE12" gives
// CB1 = "B", CB2 = "E", CB3 = "1". The seven zones add up to 142 variables, whatever the texts
// contain.
QList<QPair<QString, QString>> DocUserTransferFormVariables(TDateTime today)
{
    const struct
    {
        // Some prefixes start with a digit: the first box of the first address line is 1ADRESSE1,
        // where the leading 1 is the line and the last 1 the box.
        const char *prefix;
        // The number of boxes is also the limit: a longer text is cut there without notice.
        int boxes;
        // The account and BIC are stored without blanks, since a blank would use up a box: "BE12
        // 3456 7890 1234" has 19 characters as written and 16 without blanks, exactly the zone's
        // size. The date takes two boxes each for day, month and year.
        QString text;
    } zones[] = {
        {"CB", 16, DocUserWithoutBlanks(GlobalParams.REPA_COMPT)},
        {"BIC", 8, DocUserWithoutBlanks(GlobalParams.REPA_BIC)},
        {"NOM", 26, GlobalParams.REPA_ECOLE},
        {"1ADRESSE", 26, GlobalParams.REPA_ADRES},
        {"2ADRESSE", 26, GlobalParams.REPA_CP + QLatin1Char(' ') + GlobalParams.REPA_LOCAL},
        {"COMMUNICATION", 34, DocUserSampleCommunication()},
        {"DATE", 6, today.ToDate().toString(QStringLiteral("ddMMyy"))},
    };
    QList<QPair<QString, QString>> variables;
    // Boxes past the end of the text get a space instead of being left out, so that their
    // variables exist too. The sample communication has 20 characters, so COMMUNICATION21 to
    // COMMUNICATION34 are blank.
    for (const auto &z : zones)
        for (int n = 1; n <= z.boxes; ++n)
            variables.append({QLatin1String(z.prefix) + QString::number(n),
                              n <= z.text.size() ? QString(z.text.at(n - 1)) : QStringLiteral(" ")});
    return variables;
}

// The school's identity comes from SchoolLetterIdentity, apart from the telephone, which is read
// from GlobalParams. LocaliteEcole and DateJour are also names in DocUserPreviewFields, so a
// caller that merges the two lists meets them twice.
QList<QPair<QString, QString>> DocUserSchoolVariables(TDateTime today)
{
    const TSchoolLetterIdentity school = SchoolLetterIdentity();
    // Street and number are trimmed separately and then joined, and the outer trim removes the
    // joining blank when one of them is empty: a street without a number ends with no trailing
    // space, and two empty parts give an empty text.
    const QString adresse =
        QString(school.adresse.trimmed() + QLatin1Char(' ') + school.numero.trimmed()).trimmed();
    return {
        {QStringLiteral("NomEcole"), school.nom},
        {QStringLiteral("AdresseEcole"), adresse},
        {QStringLiteral("CPEcole"), school.codePostal},
        {QStringLiteral("LocaliteEcole"), school.localite},
        {QStringLiteral("TelephoneEcole"), GlobalParams.TEL_ECOLE},
        {QStringLiteral("DateJour"), FormatDateLong(today)},
    };
}
