#include "fees/FeesSchema.h"

#include "core/Class_LogTechnique.h"
#include "core/CoreSchema.h"
#include "core/base/CurrencyFormat.h"
#include "fees/Class_Extraits.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QStringList>
#include <vector>

namespace {
QString FeesTexte(const char *text)
{
    return QString::fromLatin1(text);
}

// The report's items joined up to the log's width, with how many did not fit.
QString RapportDoublons(const QString &debut, const QStringList &lignes)
{
    QString message = debut;
    int repris = 0;
    for (const QString &l : lignes) {
        const QString suite = (repris ? QStringLiteral(" ; ") : QString()) + l;
        const QString reste = QStringLiteral(" ... et %1 autre(s)").arg(lignes.size() - repris);
        if (message.size() + suite.size() + reste.size() > TLogTechnique::kLongueurMessage) {
            message += reste;
            break;
        }
        message += suite;
        ++repris;
    }
    return message;
}

// The pupils whose month an older database holds twice, for the technical
// log: the rows stay until someone resolves them, then the index is made.
void SignalePaiementsEnDouble(TDatabase &db)
{
    static const char *const kMois[] = {"janvier", "février", "mars",     "avril",   "mai",      "juin",
                                        "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
    const bool noms = Schema::FindTable(QStringLiteral("ELEVES")) != nullptr;
    TQuery q(&db);
    q.SetRequestLive(false);
    q.SQL().Add(noms ? QStringLiteral("SELECT p.ELEVE_ID, p.ANNEE_SCOLAIRE, p.MOIS, COUNT(*), MAX(e.NOM), "
                                      "MAX(e.PRENOM) FROM PAIEMENTS p LEFT JOIN ELEVES e ON e.ELEVE_ID = p.ELEVE_ID")
                     : QStringLiteral("SELECT p.ELEVE_ID, p.ANNEE_SCOLAIRE, p.MOIS, COUNT(*), '', '' FROM PAIEMENTS p"));
    q.SQL().Add(QStringLiteral("GROUP BY p.ELEVE_ID, p.ANNEE_SCOLAIRE, p.MOIS HAVING COUNT(*) > 1 "
                               "ORDER BY p.ANNEE_SCOLAIRE, p.ELEVE_ID, p.MOIS"));
    q.Open();
    QStringList lignes;
    for (; !q.Eof(); q.Next()) {
        const int mois = q.Fields(2).AsInteger();
        // MOIS 9 to 12 lie in the year the school year begins.
        const int annee = q.Fields(1).AsInteger() + (mois >= 1 && mois <= 8 ? 1 : 0);
        const QString nom =
            QString(q.Fields(4).AsString().trimmed() + QLatin1Char(' ') + q.Fields(5).AsString().trimmed()).trimmed();
        lignes << QStringLiteral("%1, %2 %3 (%4 lignes)")
                      .arg(nom.isEmpty() ? QStringLiteral("élève %1").arg(q.Fields(0).AsInteger()) : nom,
                           mois >= 1 && mois <= 12 ? QString::fromUtf8(kMois[mois - 1]) : QString::number(mois))
                      .arg(annee)
                      .arg(q.Fields(3).AsInteger());
    }
    if (lignes.isEmpty())
        return;
    WriteLogTechniqueOnce(db, kLogPaiementsEnDoubleType, kLogPaiementsEnDoubleAction,
                          RapportDoublons(QStringLiteral("Paiements de repas en double, gardés : "), lignes),
                          1);
}

// The bank credits an older database stored twice (two workstations
// memorising one file), for the technical log; as for the months, the rows
// stay and the index waits until someone resolves them.
void SignaleExtraitsEnDouble(TDatabase &db)
{
    TQuery q(&db);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT e.DONNEUR_ORDRE, e.DATE_VIREMENT, e.MONTANT, d.N FROM EXTRAITS e JOIN "
                               "(SELECT MIN(EXTRAIT_ID) AS PREMIER, COUNT(*) AS N FROM EXTRAITS "
                               "WHERE CLE_MOUVEMENT IS NOT NULL AND REF_MOUVEMENT IS NOT NULL "
                               "GROUP BY CLE_MOUVEMENT, REF_MOUVEMENT HAVING COUNT(*) > 1) d "
                               "ON e.EXTRAIT_ID = d.PREMIER ORDER BY e.DATE_VIREMENT, e.EXTRAIT_ID"));
    q.Open();
    QStringList lignes;
    for (; !q.Eof(); q.Next())
        lignes << QStringLiteral("%1, %2, %3 (%4 lignes)")
                      .arg(q.Fields(0).AsString().trimmed(),
                           q.Fields(1).IsNull()
                               ? QString()
                               : q.Fields(1).AsDateTime().ToDate().toString(QStringLiteral("dd/MM/yyyy")),
                           FormatMontant00(q.Fields(2).IsNull() ? Currency() : q.Fields(2).AsCurrency()))
                      .arg(q.Fields(3).AsInteger());
    if (lignes.isEmpty())
        return;
    WriteLogTechniqueOnce(
        db, kLogExtraitsEnDoubleType, kLogExtraitsEnDoubleAction,
        RapportDoublons(QStringLiteral("Mouvements bancaires en double, gardés : "), lignes), 1);
}

// Lines stored before their identity was: it is computed here as the program
// computes it, not by the server, whose upper case differs.
void RempliCleMouvements(TDatabase &db)
{
    TQuery q(&db);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT EXTRAIT_ID, DONNEUR_ORDRE, DATE_VIREMENT, MONTANT, COMMUNICATION, "
                               "NUM_CPT_DONNEUR, NUM_COMPTE, TRANSACTION_REF FROM EXTRAITS "
                               "WHERE CLE_MOUVEMENT IS NULL OR REF_MOUVEMENT IS NULL"));
    q.Open();
    TQuery maj(&db);
    maj.SetRequestLive(false);
    maj.SQL().Add(QStringLiteral(
        "UPDATE EXTRAITS SET CLE_MOUVEMENT = :sCle, REF_MOUVEMENT = :sRef WHERE EXTRAIT_ID = :iId"));
    for (; !q.Eof(); q.Next()) {
        TExtrait l;
        l.DONNEUR_ORDRE = q.Fields(1).AsString();
        l.DATE_VIREMENT = q.Fields(2).IsNull() ? TDateTime() : q.Fields(2).AsDateTime();
        l.MONTANT = q.Fields(3).IsNull() ? Currency() : q.Fields(3).AsCurrency();
        l.COMMUNICATION = q.Fields(4).AsString();
        l.NUM_CPT_DONNEUR = q.Fields(5).AsString();
        l.NUM_COMPTE = q.Fields(6).AsString();
        l.TRANSACTION_REF = q.Fields(7).AsString();
        maj.ParamByName(QStringLiteral("sCle")).SetAsString(CleMouvementExtrait(l));
        maj.ParamByName(QStringLiteral("sRef")).SetAsString(ReferenceMouvementExtrait(l));
        maj.ParamByName(QStringLiteral("iId")).SetAsInteger(q.Fields(0).AsInteger());
        maj.ExecSQL();
    }
}
// The year's fees and what they charge each pupil. Flags hold 1 or 0;
// dates that mean "none" are NULL, except FRAIS.DATE_FRAIS and
// DATE_ECHEANCE, written as they are.
void AddFeeAccountTables(std::vector<TableDef> &tables)
{
    const auto S = FeesTexte;
    std::vector<ColumnDef> frais = {Int(S("FRAIS_ID"), true),
                                    Text(S("LIBELLE"), 250),
                                    Int(S("TYPE_COMPTABILISATION")),
                                    Money(S("MONTANT")),
                                    Int(S("FLG_FRAIS_INDIVIDUEL")),
                                    Memo(S("CONTENU")),
                                    Int(S("TYPE_DOCUMENT")),
                                    Int(S("TYPE_FRAIS")),
                                    Int(S("FRAIS_PARENT_ID")),
                                    Int(S("FLG_ADRESSE")),
                                    Int(S("FLG_REMBOURSEMENT")),
                                    Int(S("REMBOURSEMENT_ID")),
                                    DateTime(S("DATE_FRAIS")),
                                    Int(S("FLG_FALCULTATIF")),
                                    Int(S("FLG_PRETDULIVRE"))};
    for (int n = 1; n <= 10; ++n)
        frais.push_back(DateTime(QStringLiteral("DATE_ETALER_%1").arg(n)));
    for (int n = 1; n <= 10; ++n)
        frais.push_back(Money(QStringLiteral("MONTANT_ETALER_%1").arg(n)));
    for (ColumnDef c : {Int(S("FLG_OBSOLETE")), Int(S("CAUTION_ID")), Int(S("CATEGORIE_ID")), Int(S("PROF_ID")),
                        Int(S("PROF_ID2")), Int(S("PROF_ID3")), Int(S("PROF_ID4")), Int(S("PROF_ID5")),
                        DateTime(S("DATE_ECHEANCE")), Int(S("ANNEE_SCOLAIRE")), Int(S("ANNEE_SCOLAIRE2")),
                        Int(S("ANNEE_SCOLAIRE3")), Text(S("AJOUTER_PAR"), 10), DateTime(S("DATE_AJOUT")),
                        Text(S("SUPPRESSION_PAR"), 10), DateTime(S("DATE_SUPP")), Int(S("FLG_CLOTURE")),
                        Int(S("TYPE_ADAPTATIF")), Int(S("LIVRE_ID"))})
        frais.push_back(c);
    // LIVRE_ID: the library book a fee for a book for sale bills, NULL for
    // any other fee.
    tables.push_back({S("FRAIS"),
                      frais,
                      {S("FRAIS_ID")},
                      {{S("ANNEE_SCOLAIRE")}, {S("ANNEE_SCOLAIRE2")}, {S("ANNEE_SCOLAIRE3")}, {S("FRAIS_PARENT_ID")},
                       {S("LIVRE_ID")}}});
    tables.push_back({S("FRAIS_ITEM"),
                      {Int(S("FRAIS_ITEM_ID"), true), Int(S("FRAIS_PARENT_ID")), Text(S("LIBELLE"), 250),
                       Money(S("PRIX"))},
                      {S("FRAIS_ITEM_ID")},
                      {{S("FRAIS_PARENT_ID")}}});
    tables.push_back({S("FRAIS_CATEGORIE"),
                      {Int(S("FRAIS_CATEGORIE_ID"), true), Text(S("LIBELLE"), 250)},
                      {S("FRAIS_CATEGORIE_ID")},
                      {}});
    tables.push_back({S("FRAIS_ITEM_ELEVE"),
                      {Int(S("FRAIS_ITEM_ELEVE_ID"), true), Int(S("FRAIS_ITEM_ID")), Money(S("COUT_UNIT")),
                       Money(S("COUT_TOTAL")), Int(S("QTE")), Int(S("ELEVE_ID")), DateTime(S("DATE_FRAIS")),
                       DateTime(S("DATE_MODIF")), Text(S("USER_ENCODE"), 10), Int(S("PROF_ID"))},
                      {S("FRAIS_ITEM_ELEVE_ID")},
                      {{S("FRAIS_ITEM_ID")}, {S("ELEVE_ID")}}});
    // The school year's maintenance declares the key and the pupil too, for
    // the merges: the same names and types here.
    std::vector<ColumnDef> fraisEleve = {Int(S("FRAIS_ELEVE_ID"), true), Int(S("ELEVE_ID")), Int(S("FRAIS_ID")),
                                         DateTime(S("DATE_RAPPEL1")), DateTime(S("DATE_RAPPEL2")),
                                         DateTime(S("DATE_RAPPEL3"))};
    for (int n = 1; n <= 10; ++n)
        fraisEleve.push_back(DateTime(QStringLiteral("RAPPEL_ETALER%1").arg(n)));
    for (ColumnDef c : {Int(S("FLG_A_REMBOURSER")), Int(S("FLG_REMBOURSER")), Text(S("AJOUTER_PAR"), 10),
                        DateTime(S("DATE_AJOUT")), Text(S("SUPPRESSION_PAR"), 10), DateTime(S("DATE_SUPP"))})
        fraisEleve.push_back(c);
    tables.push_back({S("FRAIS_ELEVE"), fraisEleve, {S("FRAIS_ELEVE_ID")}, {{S("ELEVE_ID")}, {S("FRAIS_ID")}}});
    // Every movement of money on a pupil's fee account, signed. The school
    // year's maintenance declares the key and the pupil too (same names and
    // types).
    tables.push_back({S("FRAIS_PAIEMENT"),
                      {Int(S("FRAIS_PAIEMENT_ID"), true), Int(S("ELEVE_ID")), Money(S("MONTANT")),
                       Int(S("TYPE_PAIEMENT")), DateTime(S("DATE_PAIEMENT")), Int(S("FRAIS_ID")),
                       Text(S("REMARQUE"), 250), Int(S("EXTRAIT_ID")), Int(S("ANNEE_SCOLAIRE")),
                       Int(S("PARENT_PAIEMENT_ID")), Int(S("TRANSFERT_LIER_ID")), Int(S("MODULE_TYPE_TRANSFERT")),
                       Int(S("ANNEE_SCOLAIRE2")), Int(S("ANNEE_SCOLAIRE3")), Text(S("AJOUTER_PAR"), 10),
                       Int(S("FLG_REPORT_QUIO")), Money(S("MONTANT_ORIGINEL")), Int(S("REPORT_ID")),
                       Int(S("FLG_REMBOURSEMENT")), DateTime(S("DATE_AJOUT"))},
                      {S("FRAIS_PAIEMENT_ID")},
                      {{S("ELEVE_ID")},
                       {S("FRAIS_ID")},
                       {S("EXTRAIT_ID")},
                       {S("ANNEE_SCOLAIRE")},
                       {S("ANNEE_SCOLAIRE2")},
                       {S("ANNEE_SCOLAIRE3")},
                       {S("PARENT_PAIEMENT_ID")}}});
    // Reminders beyond the fee row's three letters; withdrawn ones stay,
    // FLG_OBSOLETE 1.
    tables.push_back({S("FRAIS_RAPPEL"),
                      {Int(S("FRAIS_RAPPEL_ID"), true), Int(S("FRAIS_ID")), Int(S("ELEVE_ID")),
                       DateTime(S("DATE_RAPPEL")), Int(S("TYPE_RAPPEL")), Int(S("USER_ID")), Int(S("FLG_OBSOLETE")),
                       Int(S("USER_ID_SUPP")), DateTime(S("DATE_SUPPRESSION"))},
                      {S("FRAIS_RAPPEL_ID")},
                      {{S("FRAIS_ID"), S("ELEVE_ID")}, {S("ELEVE_ID")}}});
    // The credits of the bank statement files, in the year they were
    // imported; FLG_IGNORE 1 or NULL. Indexed for the year's date range and
    // the receiving account of FLG_LIMITA. One row a credit, whatever the
    // year: CLE_MOUVEMENT and REF_MOUVEMENT (fees/Class_Extraits.h).
    tables.push_back(
        {S("EXTRAITS"),
         {Int(S("EXTRAIT_ID"), true), Text(S("DONNEUR_ORDRE"), 250), DateTime(S("DATE_VIREMENT")),
          Money(S("MONTANT")), Memo(S("COMMUNICATION")), Text(S("NUM_CPT_DONNEUR"), 50), Int(S("FLG_IGNORE")),
          Text(S("AJOUTER_PAR"), 10), DateTime(S("DATE_AJOUT")), Text(S("VERSION_QUIO"), 20),
          Text(S("TRANSACTION_REF"), 100), Int(S("ANNEE_SCOLAIRE")), Text(S("NOM_FICHIER"), 250),
          Text(S("NUM_COMPTE"), 50), Text(S("CLE_MOUVEMENT"), 64), Text(S("REF_MOUVEMENT"), 100)},
         {S("EXTRAIT_ID")},
         {{S("ANNEE_SCOLAIRE"), S("DATE_VIREMENT")}, {S("ANNEE_SCOLAIRE"), S("NUM_COMPTE")}},
         {{S("CLE_MOUVEMENT"), S("REF_MOUVEMENT")}}});
}
} // namespace

void RegisterFeesSchema()
{
    // The counters' table first: the seed draws on it.
    RegisterCoreSchema();
    const auto S = FeesTexte;
    SchemaModule m;
    m.name = S("fees");
    // 2: one payment per pupil, school year and month; 3: the fee accounts; 4: bank lines; 5: one bank
    // line a credit; 6: the library book a fee bills (FRAIS.LIVRE_ID).
    m.version = 6;
    // The school's legacy fee list; TYPE_FRAIS is the scope (school, year of
    // study, class), FLG_RECURENT 1 or 0.
    m.tables.push_back({S("LISTE_FRAIS"),
                        {Int(S("LISTEFRAIS_ID"), true), Text(S("LIBELLE"), 250), Int(S("FLG_RECURENT")),
                         Money(S("COUT")), Int(S("TYPE_FRAIS"))},
                        {S("LISTEFRAIS_ID")},
                        {}});
    m.tables.push_back({S("LISTE_FRAIS_ATTRIBUTION"),
                        {Int(S("LISTEFRAISATTRIBUTION_ID"), true), Int(S("LISTEFRAIS_ID")),
                         Text(S("CODE_CLASSE"), 20), Text(S("SOUS_CLASSE"), 10), Int(S("ANNEE"))},
                        {S("LISTEFRAISATTRIBUTION_ID")},
                        {{S("LISTEFRAIS_ID")}}});
    // A pupil's legacy fee rows of a year: LISTEFRAIS_ID NULL for an amount
    // typed by hand (MONTANT_DU), DATE_VERSEMENT NULL while unpaid.
    m.tables.push_back({S("FRAIS_ELEVE_OLD"),
                        {Int(S("FRAIS_ELEVE_ID"), true), Int(S("LISTEFRAIS_ID")), Text(S("REMARQUE"), 250),
                         Money(S("MONTANT_VERSE")), DateTime(S("DATE_VERSEMENT")), Money(S("MONTANT_DU")),
                         Int(S("ELEVE_ID"), true), Int(S("ANNEE_SCOLAIRE"), true)},
                        {S("FRAIS_ELEVE_ID")},
                        {{S("ELEVE_ID"), S("ANNEE_SCOLAIRE")}}});
    // Monthly meal payments: MOIS the calendar month, the amount in
    // MONTANT_VERSE (MONTANT is kept at 0). One row a pupil, year and month:
    // a second one showed a credit the family never paid.
    m.tables.push_back({S("PAIEMENTS"),
                        {Int(S("PAIEMENT_ID"), true), Int(S("ELEVE_ID"), true), Int(S("MOIS"), true),
                         Money(S("MONTANT_VERSE")), Int(S("ANNEE_SCOLAIRE"), true), Money(S("MONTANT"))},
                        {S("PAIEMENT_ID")},
                        {{S("ANNEE_SCOLAIRE"), S("ELEVE_ID")}},
                        {{S("ANNEE_SCOLAIRE"), S("ELEVE_ID"), S("MOIS")}}});
    AddFeeAccountTables(m.tables);
    m.uniqueIndexBlocked = [](TDatabase &db, const TableDef &table, const QStringList &) {
        if (table.name == QLatin1String("PAIEMENTS"))
            SignalePaiementsEnDouble(db);
        else if (table.name == QLatin1String("EXTRAITS"))
            SignaleExtraitsEnDouble(db);
    };
    m.seed = [](TDatabase &db) {
        for (const char *counter : {"LISTEFRAIS", "LISTEFRAISATTRIBUTION", "FRAISELEVE", "PAIEMENTS", "FRAIS",
                                    "FRAIS_ITEM", "FRAIS_CATEGORIE", "FRAIS_ITEM_ELEVE", "FRAIS_ELEVE",
                                    "FRAIS_PAIEMENT", "FRAIS_RAPPEL", "EXTRAITS"})
            EnsureCounterRow(db, QString::fromLatin1(counter));
        RempliCleMouvements(db);
    };
    Schema::Register(std::move(m));
}
