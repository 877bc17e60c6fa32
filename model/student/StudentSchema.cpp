#include "model/student/StudentSchema.h"

#include "core/CoreSchema.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <initializer_list>

namespace {

ColumnDef T(const char *name, int size)
{
    return Text(QString::fromLatin1(name), size);
}
ColumnDef I(const char *name)
{
    return Int(QString::fromLatin1(name));
}
ColumnDef D(const char *name)
{
    return DateTime(QString::fromLatin1(name));
}
ColumnDef M(const char *name)
{
    return Memo(QString::fromLatin1(name));
}
// A key column: an integer that is never NULL.
ColumnDef K(const char *name)
{
    return Int(QString::fromLatin1(name), true);
}

QStringList Names(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *n : names)
        list << QString::fromLatin1(n);
    return list;
}

TableDef Table(const char *name, std::vector<ColumnDef> columns, std::initializer_list<const char *> key,
               std::vector<QStringList> indexes = {})
{
    return {QString::fromLatin1(name), std::move(columns), Names(key), std::move(indexes)};
}

TableDef Eleves()
{
    return Table("ELEVES",
                 {K("ELEVE_ID"), T("NOM", 30), T("PRENOM", 30), D("NAISSANCE_DATE"), T("CTI_ID", 7),
                  T("SEXE_TYPE", 1), T("LIEU_NAISSANCE", 35), T("CODE_PAYS_NAIS", 5),
                  T("CODE_NATIONALITE", 5), T("NISS", 30), T("TELEPHONE", 20), T("MATRICULE", 20),
                  T("CODE_CARTE", 30), T("MATRICULE_QUIO", 30), T("NOTES", 255), T("ANCIEN_MATRICULE", 20),
                  I("COMPTEUR_ABS")},
                 {"ELEVE_ID"});
}

// A study row of a pupil in a year. The rows carry no identifier of their
// own in the school's history; ETUDE_ID (counter "ETUDES") gives each one a
// key, so that a row is found again without comparing its dates.
TableDef Etudes()
{
    std::vector<ColumnDef> c{K("ETUDE_ID"),
                             I("ELEVE_ID"),
                             I("ANNEE_SCOLAIRE"),
                             T("CLASSE_CODE", 10),
                             T("GRILLE_CODE", 18),
                             D("INSCRIPTION_DATE"),
                             T("SOUS_CLASSE", 1),
                             T("CODE_RELIGION", 1),
                             T("CODE_LANGUE", 1),
                             T("CODE_IMPLANTATION", 10),
                             T("CODE_LANGUE_2", 1),
                             T("CODE_LANGUE_3", 1),
                             T("CODE_INTEXT", 1),
                             T("ANCIENNE_ECOLE", 60),
                             D("DATE_SORTIE"),
                             T("DISPENSE_CG", 1),
                             I("TYPE_RESULTAT"),
                             T("RESTRICTIONS", 250),
                             T("CONSEIL", 250),
                             D("DATE_LIBRE"),
                             I("RESULTAT"),
                             T("PHASE_SP", 10),
                             I("ATTESTATION_ID"),
                             I("FORME_SECTION_AUTORISE"),
                             I("TITULAIRE_ID"),
                             T("IGNORE_AN_PHASE", 1),
                             T("DEMANDE_RECOUVREMENT", 1),
                             D("DATE_INS_CLASSE")};
    for (int i = 1; i <= 5; ++i) {
        c.push_back(Text(QStringLiteral("RESTRICTION%1").arg(i), 120));
        c.push_back(Int(QStringLiteral("RESTRICTION%1_FORMESECTION").arg(i)));
    }
    c.insert(c.end(), {I("FLG_SOUS_RESERVE"), T("MOTIVATION", 250), I("FLG_ARTICLE45")});
    for (int i = 1; i <= 5; ++i) {
        c.push_back(Text(QStringLiteral("CONSEIL%1").arg(i), 120));
        c.push_back(Int(QStringLiteral("CONSEIL%1_FORMESECTION").arg(i)));
    }
    c.insert(c.end(),
             {I("STAGE_EFFECTUE"), D("DATE_CERTIFICAT"), I("FLG_HISTORIQUE"), T("LIBELLE_OPTION", 120),
              I("ECOLE_ID"), D("DATE_INTEGRATION"), I("CEFA_ANNEE_DEGRE"), T("TYPE", 10), T("FORME", 10),
              T("MATURITE", 10), I("FLG_FONDAMENTAL"), T("TEMPORAIRE", 1), D("DATE_MAJ"),
              T("CLASSE_CODE_DASPA", 10), T("SOUS_CLASSE_DASPA", 1), T("GRILLE_CODE_DASPA", 18),
              T("CODE_IMPLANTATION_DASPA", 10)});
    return Table("ETUDES", std::move(c), {"ETUDE_ID"},
                 {Names({"ELEVE_ID", "ANNEE_SCOLAIRE"}), Names({"ANNEE_SCOLAIRE"})});
}

TableDef Adresse()
{
    return Table("ADRESSE",
                 {K("ELEVE_ID"),
                  T("ADRESSE", 40),
                  T("NUMERO", 10),
                  T("CODE_POSTAL2", 10),
                  T("LOCALITE", 35),
                  T("NOM_RESP", 30),
                  T("PRENOM_RESP", 30),
                  T("TEL_DOMICILE", 15),
                  T("TEL_BUREAU", 15),
                  T("CODE_PAYS", 5),
                  T("QUALITE_RESP", 30),
                  T("TEL_SMS", 20),
                  T("NUM_BOITE", 5),
                  T("MAIL", 250),
                  T("TEL_GSM", 20),
                  T("RESPONSABLE2_ADRESSE", 40),
                  T("RESPONSABLE2_NUMERO", 10),
                  T("RESPONSABLE2_CODE_POSTAL", 10),
                  T("RESPONSABLE2_LOCALITE", 35),
                  T("RESPONSABLE2_NOM", 30),
                  T("RESPONSABLE2_PRENOM", 30),
                  T("RESPONSABLE2_QUALITE", 30),
                  T("RESPONSABLE2_NUM_BOITE", 5),
                  T("RESPONSABLE2_CODE_PAYS", 5),
                  T("RESPONSABLE2_TELEPHONE1", 15),
                  T("RESPONSABLE2_TELEPHONE2", 15),
                  T("RESPONSABLE2_TELEPHONE3", 15),
                  T("RESPONSABLE2_MAIL", 250),
                  I("FLG_RESPONSABLE2_MAIL"),
                  I("FLG_RESPONSABLE2_COURRIER"),
                  I("FLG_RESPONSABLE2_SMS_TEL1"),
                  I("FLG_RESPONSABLE2_SMS_TEL2"),
                  I("FLG_RESPONSABLE2_SMS_TEL3"),
                  T("TELEPHONE3", 20),
                  I("FLG_RESPONSABLE1_MAIL"),
                  I("RESPONSABLE1_CIVILITE"),
                  I("RESPONSABLE2_CIVILITE"),
                  T("RESPONSABLE1_NISS", 25),
                  T("RESPONSABLE2_NISS", 25)},
                 {"ELEVE_ID"});
}

TableDef InfoEleve()
{
    return Table("INFO_ELEVE",
                 {K("ELEVE_ID"),
                  T("FLG_SORTIE_AUTO", 1),
                  T("COURRIER_RESPONSABLE", 1),
                  T("MAIL_PASSWORD", 100),  // enciphered: wider than the clear 16 characters
                  I("ABSENCE_INIT"),
                  I("TYPE_SORTIE_AUTO"),
                  T("BIBLIO_PAYE", 1),
                  T("MAIL", 40),
                  T("REMARQUE_PAIEMENT", 200),
                  T("CODE_LOGIN", 80),
                  T("MAIL_ELEVE", 250),
                  T("COMPTE_BANCAIRE", 40),
                  T("LEVEL_COMPETENCE", 10),
                  I("FLG_STATUT_LMV"),
                  D("REPAS_SMS"),
                  I("ORGANISME_ID"),
                  I("ECOLE_PREC_ID"),
                  I("TARIF_GARDERIE"),
                  T("PERSONNE_AUTORISEE", 40),
                  I("FLG_CARTE_VOLER")},
                 {"ELEVE_ID"});
}

// One row per pupil and year.
TableDef InfoEleveAnnee()
{
    std::vector<ColumnDef> c{K("ELEVE_ID"), K("ANNEE_SCOLAIRE")};
    for (const char *text : {"INDICATEUR", "PROJET_ATTENTE", "DIFFICULTES"})
        for (int p = 1; p <= 3; ++p)
            c.push_back(Memo(QStringLiteral("%1_P%2").arg(QLatin1String(text)).arg(p)));
    for (const char *session : {"", "2"})
        for (const char *way : {"LMV", "SMS", "MAIL"})
            c.push_back(DateTime(
                QStringLiteral("DATE_PUBLICATION_%1%2").arg(QLatin1String(way), QLatin1String(session))));
    for (int n = 1; n <= 3; ++n)
        c.push_back(DateTime(QStringLiteral("DATE_RAPPEL%1_PROVISION").arg(n)));
    return Table("INFO_ELEVE_ANNEE", std::move(c), {"ELEVE_ID", "ANNEE_SCOLAIRE"},
                 {Names({"ANNEE_SCOLAIRE"})});
}

TableDef InfoApprentissage()
{
    std::vector<ColumnDef> c{K("INFO_APPRENTISSAGE_ID"),
                             I("ELEVE_ID"),
                             I("FLG_CEB"),
                             D("DATE_CEB"),
                             I("FLG_INTEGRATION"),
                             D("DATE_INTEGRATION"),
                             I("TYPE_INTEGRATION"),
                             M("BESOINS_SPECIFIQUES"),
                             M("PRISE_EN_CHARGE"),
                             M("SITUATION_FAMILIALE"),
                             M("NOTES"),
                             I("DOC_ETOILE_ID"),
                             D("DATE_DOC_ETOILE"),
                             I("DOC_TESTAUDIOVIS_ID"),
                             D("DATE_DOC_TESTAUDIOVIS"),
                             T("FLUDITE_LECTURE", 10),
                             T("COMPRE_SENS_GLOBAL", 10),
                             T("COMPRE_EXPLICITE", 10),
                             T("COMPRE_IMPLICITE", 10),
                             T("QUESTION_FERME", 10),
                             T("QUESTION_OUVERTE_BREVE", 10),
                             T("QUESTION_OUVERTE_DEVEL", 10),
                             M("AMENAGEMENT_MATERIEL"),
                             M("AMENAGEMENT_ORGANISAT"),
                             M("AMENAGEMENT_PEDA"),
                             I("DOC_PLAN_ACTION_ID"),
                             D("DATE_DOC_PLAN_ACTION"),
                             I("DOC_EVAL_PLAN_ACT_ID"),
                             D("DATE_DOC_EVAL_PLAN_ACT")};
    // The partners' contact columns, one family each.
    struct Column
    {
        const char *suffix;
        int size;
    };
    static constexpr Column kContact[] = {{"DENOMINATION", 100}, {"CONTACT", 100},    {"DATE", 30},
                                          {"ADRESSE", 100},      {"CODE_POSTAL", 10}, {"LOCALITE", 50},
                                          {"TELEPHONE", 30},     {"FAX", 30},         {"EMAIL", 250}};
    for (const char *partner : {"MEDICAL", "PARAMEDICAL", "PSYCHOMEDICAL", "AVIQ", "PHARE"}) {
        const QString prefix = QLatin1String(partner) + QLatin1Char('_');
        for (const Column &p : kContact)
            c.push_back(Text(prefix + QLatin1String(p.suffix), p.size));
        if (qstrcmp(partner, "AVIQ") == 0 || qstrcmp(partner, "PHARE") == 0)
            c.push_back(Text(prefix + QStringLiteral("RESPONSABLE"), 100));
    }
    c.push_back(D("DATE_MODIF"));
    return Table("INFO_APPRENTISSAGE", std::move(c), {"INFO_APPRENTISSAGE_ID"}, {Names({"ELEVE_ID"})});
}

TableDef SanteEleve()
{
    return Table("SANTE_ELEVE",
                 {K("ELEVE_ID"),
                  T("MEDECIN_NOM", 60),
                  T("MEDECIN_TEL", 30),
                  T("MEDECIN_ADRESSE", 100),
                  T("MEDECIN_CP", 10),
                  T("MEDECIN_LOCALITE", 50),
                  I("TYPE_ETAT_SANTE"),
                  I("FLG_HOMEOPATHIE"),
                  T("GROUPE_SANGUIN", 10),
                  I("POIDS"),
                  I("TAILLE"),
                  T("POINTURE", 10),
                  I("FLG_ALLERGIE"),
                  T("ALLERGIE_DESCRIPTION", 255),
                  T("ALLERGIE_PRECAUTION", 255),
                  I("FLG_MALADIE_CHRONIQUE"),
                  T("MALADIE_CHRONIQUE_DESCRIPTION", 255),
                  I("FLG_MALADIE_GRAVE"),
                  T("MALADIE_GRAVE_DESCRIPTION", 255),
                  I("FLG_TETANOS"),
                  D("TETANOS_DATE_PREMIER_INJECTION"),
                  D("TETANOS_DATE_DERNIER_RAPPEL"),
                  I("FLG_DALTONIEN")},
                 {"ELEVE_ID"});
}

TableDef TransportEleve()
{
    std::vector<ColumnDef> c{K("ELEVE_ID"), I("FLG_PIED"), I("FLG_VOITURE"), I("FLG_CAR"), I("FLG_MULTI")};
    for (const char *day : {"LUNDI", "MARDI", "MERCREDI", "JEUDI", "VENDREDI"}) {
        c.push_back(Int(QLatin1String(day) + QStringLiteral("_ALLER")));
        c.push_back(Int(QLatin1String(day) + QStringLiteral("_RETOUR")));
    }
    c.push_back(T("REMARQUES", 255));
    return Table("TRANSPORT_ELEVE", std::move(c), {"ELEVE_ID"});
}

// The parents' passwords are kept enciphered now, longer than the 16
// characters of the clear ones: the column of an older database is widened.
// The embedded database does not enforce lengths; the server does.
constexpr int kMotPasseParent = 100;

void StudentWidenParentPassword(TDatabase &db)
{
    if (db.Dialect().DialectKind() != SqlDialect::Kind::PostgreSQL)
        return;
    TQuery size(&db);
    size.SQL().Add(QStringLiteral("SELECT character_maximum_length AS TAILLE FROM information_schema.columns "
                                  "WHERE table_schema = current_schema() AND table_name = :sTable "
                                  "AND column_name = :sColonne"));
    size.ParamByName(QStringLiteral("sTable")).SetAsString(QStringLiteral("parent"));
    size.ParamByName(QStringLiteral("sColonne")).SetAsString(QStringLiteral("mot_passe"));
    size.Open();
    if (size.IsEmpty() || size.FieldByName(QStringLiteral("TAILLE")).AsInteger() >= kMotPasseParent)
        return;
    TQuery alter(&db);
    alter.SQL().Add(QStringLiteral("ALTER TABLE PARENT ALTER COLUMN MOT_PASSE TYPE VARCHAR(%1)").arg(kMotPasseParent));
    alter.ExecSQL();
}

} // namespace

void RegisterStudentSchema()
{
    RegisterCoreSchema();
    SchemaModule m;
    m.name = QStringLiteral("student");
    // 4: PARENT.MOT_PASSE widened for enciphered values; 5: ELEVES.NISS indexed
    m.version = 5;
    m.tables.push_back(Eleves());
    m.tables.push_back(Etudes());
    m.tables.push_back(Adresse());
    m.tables.push_back(InfoEleve());
    m.tables.push_back(InfoEleveAnnee());
    m.tables.push_back(
        Table("PARENT",
              {K("PARENT_ID"), T("CODE_LOGIN", 80), Text(QStringLiteral("MOT_PASSE"), kMotPasseParent), T("NOM", 30), T("PRENOM", 30),
               I("TYPE_CIVILITE"), I("FLG_STATUT"), I("FLG_RESP2"), D("DATE_MODIF")},
              {"PARENT_ID"}, {Names({"CODE_LOGIN"})}));
    m.tables.push_back(
        Table("PARENT_ELEVE",
              {K("PARENT_ELEVE_ID"), I("ELEVE_ID"), I("PARENT_ID"), I("FLG_STATUT"), I("FLG_RESP2")},
              {"PARENT_ELEVE_ID"}, {Names({"ELEVE_ID"}), Names({"PARENT_ID"})}));
    // The kinds of exit permission; SORTIE_ELEVE gives a pupil's kinds.
    m.tables.push_back(Table("TYPE_SORTIE",
                             {K("TYPE_SORTIE_ID"), T("LIBELLE", 60), T("CODE_SORTIE", 10), I("TYPE_SORTIE")},
                             {"TYPE_SORTIE_ID"}));
    m.tables.push_back(Table("SORTIE_ELEVE", {K("SORTIE_ELEVE_ID"), I("ELEVE_ID"), I("TYPE_SORTIE_ID")},
                             {"SORTIE_ELEVE_ID"}, {Names({"ELEVE_ID"})}));
    m.tables.push_back(Table(
        "PHOTO_ELEVE", {K("ELEVE_ID"), Blob(QStringLiteral("PHOTO")), I("FLG_SYNCHRONISE"), D("DATE_MODIF")},
        {"ELEVE_ID"}));
    // The pupil column is ELEVEID, without underscore, as every statement on
    // this table names it. A staff member's entries (his SMS) carry his
    // PERSONNEL_ID and ELEVEID 0, so that delivery reports find them alike.
    m.tables.push_back(
        Table("DOCUMENT_ELEVE",
              {K("DOCUMENT_ELEVE_ID"), I("ELEVEID"), I("ANNEE_SCOLAIRE"), T("NOM_DOCUMENT", 255),
               I("TYPE_COMMUNIC"), D("DATE_ENVOI"), I("MODELE_DOCUMENT_ID"), I("SMS_ID"), I("SMS_STATUS"),
               T("SMS_OVH_ID", 50), T("NUM_TEL", 30), M("SMS_TEXTE"), T("SMS_UID", 100), T("CODE_USER", 10),
               I("PERSONNEL_ID")},
              {"DOCUMENT_ELEVE_ID"}, {Names({"ELEVEID", "ANNEE_SCOLAIRE"})}));
    m.tables.push_back(InfoApprentissage());
    m.tables.push_back(SanteEleve());
    // The pupils' internships; the internships library owns the table and
    // adds the rest of its columns.
    m.tables.push_back(Table("STAGE",
                             {K("STAGE_ID"), I("ELEVE_ID"), I("ANNEE_SCOLAIRE"), I("EMPLOYEUR_ID"),
                              D("DATE_DEBUT"), D("DATE_FIN")},
                             {"STAGE_ID"}, {Names({"ELEVE_ID"}), Names({"ANNEE_SCOLAIRE"})}));
    m.tables.push_back(Table("DROIT_IMAGE_ELEVE",
                             {K("ELEVE_ID"), I("FLG_PRISE_PHOTO_INDIVIDUELLE"), I("FLG_PRISE_PHOTO_GROUPE"),
                              I("FLG_PUBLICATION_PHOTO_INTERNET"), I("FLG_PUBLICATION_PHOTO_PAPIER"),
                              I("FLG_USAGE_PO"), I("FLG_PRISE_PHOTO_PRESSE")},
                             {"ELEVE_ID"}));
    m.tables.push_back(TransportEleve());
    // The school's country list, owned by the school catalogues; declared
    // here too for the country labels of the address record.
    m.tables.push_back(Table(
        "LISTE_PAYS", {Text(QStringLiteral("CODE_PAYS"), 20, true), T("LIBELLE_PAYS", 100)}, {"CODE_PAYS"}));
    m.tables.push_back(Table(
        "CARTE_ABSENCE", {Text(QStringLiteral("CODE_DOC"), 20, true), M("CONTENU"), T("DESCRIPTION", 100)},
        {"CODE_DOC"}));
    // Read by position by the discipline windows: keep the order.
    m.tables.push_back(
        Table("DOCUMENT_DISCIPLINE",
              {Text(QStringLiteral("DOC_CODE"), 10, true), Text(QStringLiteral("LIBELLE"), 50, true),
               Int(QStringLiteral("COMPTEUR"), true)},
              {"DOC_CODE"}));
    m.seed = [](TDatabase &db) {
        for (const char *counter : {"ELEVES", "ETUDES", "PARENT", "PARENT_ELEVE", "TYPE_SORTIE",
                                    "SORTIE_ELEVE", "DOCUMENT_ELEVE", "INFO_APPRENTISSAGE"})
            EnsureCounterRow(db, QString::fromLatin1(counter));
        StudentWidenParentPassword(db);
        // Made here rather than with the table, so that a database made
        // before it gets it too: the merges and the identity checks look a
        // number up, which without it reads the whole school.
        db.Execute(QStringLiteral("CREATE INDEX IF NOT EXISTS IX_ELEVES_NISS ON ELEVES (NISS)"));
    };
    Schema::Register(std::move(m));
}
