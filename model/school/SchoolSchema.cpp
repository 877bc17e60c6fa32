#include "model/school/SchoolSchema.h"

#include "core/CoreSchema.h"
#include "model/school/MaintenanceSchema.h"
#include "model/school/StaffSchema.h"
#include "platform/Schema.h"

namespace {
QString S(const char *text)
{
    return QString::fromLatin1(text);
}

// `base`1 .. `base`8, after `base` itself when asked.
void AddNumbered(std::vector<ColumnDef> &columns, const char *base, ColumnDef (*make)(const QString &, bool),
                 bool withUnnumbered)
{
    if (withUnnumbered)
        columns.push_back(make(S(base), false));
    for (int i = 1; i <= 8; ++i)
        columns.push_back(make(S(base) + QString::number(i), false));
}

ColumnDef FloatColumn(const QString &name, bool)
{
    return Float(name);
}

// The class subjects of a class code, grid code and year. A subject occurs
// at most once under the same parent, a root subject once per list: NULL
// roots are compared as 0.
TableDef MatieresClasses()
{
    std::vector<ColumnDef> c{Int(S("MATIERESCLASSEID"), true), Int(S("MATIEREID")), Int(S("PROFID"))};
    AddNumbered(c, "PROFID", Int, false);
    c.insert(c.end(), {Text(S("TYPE_MATIERE"), 1), Float(S("NB_HEURE_MATIERE")), Int(S("SEUIL")),
                       Int(S("MAX_PERIODE")), Int(S("MAX_BILAN")), Int(S("MAX_BILAN2")),
                       Int(S("ROOT_MATIERECLASSE")), Int(S("TYPE_DIVISION")), Int(S("POS")),
                       Text(S("CODE_MATIERE"), 20), Int(S("TYPE_EI")), Int(S("FLG_NOT_EXAM")),
                       Int(S("FLG_EPREUVE_CERTIF"))});
    AddNumbered(c, "FONCTION_ID", Int, true);
    AddNumbered(c, "TYPE_STATUT_PROF", Int, true);
    c.push_back(Float(S("NB_HEURE_PROF")));
    AddNumbered(c, "HEURE_PROF", FloatColumn, false);
    c.insert(c.end(), {Int(S("FLG_GROUPE_PROF")), Int(S("FLG_GROUPE_ENSEIGNANT")), Int(S("FLG_FORMATION_COMMUNE")),
                       Text(S("CODEETUDE"), 10), Text(S("CODEGRILLE"), 18), Int(S("ANNEESCOLAIRE"))});
    return {S("MATIERES_CLASSES"),
            std::move(c),
            {S("MATIERESCLASSEID")},
            {{S("ANNEESCOLAIRE")}, {S("MATIEREID")}, {S("PROFID")}},
            {{S("CODEETUDE"), S("CODEGRILLE"), S("MATIEREID"), S("(COALESCE(ROOT_MATIERECLASSE, 0))"),
              S("ANNEESCOLAIRE")}}};
}

// Deleted study rows: the columns of ETUDES under the same names (the
// archive's inserts name them; a test keeps the two in step), with who
// deleted the row and when. The row keeps its ETUDE_ID.
TableDef EtudesSupprimees()
{
    std::vector<ColumnDef> c{Int(S("ETUDE_ID"), true), Int(S("ELEVE_ID")), Int(S("ANNEE_SCOLAIRE")),
                             Text(S("CLASSE_CODE"), 10), Text(S("GRILLE_CODE"), 18), DateTime(S("INSCRIPTION_DATE")),
                             Text(S("SOUS_CLASSE"), 1), Text(S("CODE_RELIGION"), 1), Text(S("CODE_LANGUE"), 1),
                             Text(S("CODE_IMPLANTATION"), 10), Text(S("CODE_LANGUE_2"), 1), Text(S("CODE_LANGUE_3"), 1),
                             Text(S("CODE_INTEXT"), 1), Text(S("ANCIENNE_ECOLE"), 60), DateTime(S("DATE_SORTIE")),
                             Text(S("DISPENSE_CG"), 1), Int(S("TYPE_RESULTAT")), Text(S("RESTRICTIONS"), 250),
                             Text(S("CONSEIL"), 250), DateTime(S("DATE_LIBRE")), Int(S("RESULTAT")),
                             Text(S("PHASE_SP"), 10), Int(S("ATTESTATION_ID")), Int(S("FORME_SECTION_AUTORISE")),
                             Int(S("TITULAIRE_ID")), Text(S("IGNORE_AN_PHASE"), 1), Text(S("DEMANDE_RECOUVREMENT"), 1),
                             DateTime(S("DATE_INS_CLASSE"))};
    for (int i = 1; i <= 5; ++i) {
        c.push_back(Text(QStringLiteral("RESTRICTION%1").arg(i), 120));
        c.push_back(Int(QStringLiteral("RESTRICTION%1_FORMESECTION").arg(i)));
    }
    c.insert(c.end(), {Int(S("FLG_SOUS_RESERVE")), Text(S("MOTIVATION"), 250), Int(S("FLG_ARTICLE45"))});
    for (int i = 1; i <= 5; ++i) {
        c.push_back(Text(QStringLiteral("CONSEIL%1").arg(i), 120));
        c.push_back(Int(QStringLiteral("CONSEIL%1_FORMESECTION").arg(i)));
    }
    c.insert(c.end(), {Int(S("STAGE_EFFECTUE")), DateTime(S("DATE_CERTIFICAT")), Int(S("FLG_HISTORIQUE")),
                       Text(S("LIBELLE_OPTION"), 120), Int(S("ECOLE_ID")), DateTime(S("DATE_INTEGRATION")),
                       Int(S("CEFA_ANNEE_DEGRE")), Text(S("TYPE"), 10), Text(S("FORME"), 10), Text(S("MATURITE"), 10),
                       Int(S("FLG_FONDAMENTAL")), Text(S("TEMPORAIRE"), 1), DateTime(S("DATE_MAJ")),
                       Text(S("CLASSE_CODE_DASPA"), 10), Text(S("SOUS_CLASSE_DASPA"), 1),
                       Text(S("GRILLE_CODE_DASPA"), 18), Text(S("CODE_IMPLANTATION_DASPA"), 10),
                       Text(S("USER_CODE"), 10), DateTime(S("DATE_SUPPRESSION"))});
    return {S("ETUDES_SUPPRIMEE"), std::move(c), {S("ETUDE_ID")}, {{S("ELEVE_ID")}}};
}
} // namespace

void RegisterSchoolSchema()
{
    RegisterCoreSchema();
    SchemaModule m;
    m.name = S("school");
    m.version = 12;

    // The report-card tables of the evaluation library, as far as the year
    // reads them (class models, pupils' report cards and their subject lines).
    m.tables.push_back({S("BULLETIN_CLASSE"),
                        {Int(S("BULLETINCLASSEID"), true), Text(S("CODEETUDE"), 10),
                         Text(S("CODEGRILLE"), 18), Int(S("MODELEID")), Int(S("ANNEESCOLAIRE"))},
                        {S("BULLETINCLASSEID")},
                        {{S("ANNEESCOLAIRE"), S("CODEETUDE"), S("CODEGRILLE")}}});
    m.tables.push_back({S("BULLETIN_ELEVE"),
                        {Int(S("BULLETINID"), true), Int(S("ELEVEID")), Int(S("ANNEESCOLAIRE"))},
                        {S("BULLETINID")},
                        {{S("ELEVEID")}, {S("ANNEESCOLAIRE")}}});
    m.tables.push_back({S("BULLETIN_ELEVE_MATIERE"),
                        {Int(S("BULLETINID"), true), Int(S("PERIODE_NUM"), true), Int(S("MATIEREID"), true),
                         Text(S("REMARQUE1"), 250), DateTime(S("DATE_MODIF"))},
                        {S("BULLETINID"), S("PERIODE_NUM"), S("MATIEREID")},
                        {}});

    m.tables.push_back(
        {S("MATIERES"),
         {Int(S("MATIEREID"), true), Text(S("LIBELLE_OFFICIEL"), 100), Text(S("LIBELLE_COURT"), 30),
          Text(S("TYPE_MATIERE"), 1), Text(S("CODE_LIEN"), 10), Text(S("TYPE_SOUSMATIERE"), 1),
          Int(S("FLG_EVAL_PROGRESSIVE")), Int(S("FLG_FONDAMENTAL")), Int(S("CODE_OFFICIEL")),
          Int(S("CODE_OFFICIEL_LM2")), Int(S("CODE_OFFICIEL_LM3"))},
         {S("MATIEREID")},
         {}});
    // MOT_PASSE is wider than the historical 20 characters: room for an
    // enciphered form.
    m.tables.push_back(
        {S("PROFESSEUR"),
         {Int(S("PROFESSEUR_ID"), true), Text(S("NOM"), 30), Text(S("PRENOM"), 30), Int(S("CODE_TITRE")),
          Text(S("MOT_PASSE"), 255), Text(S("CODE_LOGIN"), 20), Text(S("ACCESS_WIFI"), 1),
          Text(S("OBSOLETE"), 1), Int(S("FLG_FONDAMENTAL")), Text(S("MATRICULE"), 40)},
         {S("PROFESSEUR_ID")},
         {}});
    m.tables.push_back({S("IMPLANTATION"),
                        {Int(S("IMPLANTATION_ID"), true),
                         Text(S("CODE_IMPLANTATION"), 10),
                         Text(S("LIBELLE_COURT"), 50),
                         Text(S("LIBELLE_LONG"), 250),
                         Text(S("ADRESSE"), 100),
                         Text(S("CODE_POSTAL"), 10),
                         Text(S("LOCALITE"), 50),
                         Text(S("TELEPHONE"), 30),
                         Text(S("FAX"), 30),
                         Int(S("DIRECTION_CIVILITE")),
                         Text(S("DIRECTION_NOM"), 50),
                         Text(S("DIRECTION_PRENOM"), 50),
                         Text(S("DIRECTION_FONCTION"), 100),
                         Text(S("RESPONSABLE"), 50),
                         Text(S("RESPONSABLE_PRENOM"), 50),
                         Int(S("RESPONSABLE_CODE_TITRE")),
                         Text(S("LIBELLE_ECOLE_COOPERANT"), 250),
                         Text(S("ADRESSE_EC"), 100),
                         Text(S("CODE_POSTAL_EC"), 10),
                         Text(S("LOCALITE_EC"), 50),
                         Text(S("OBSOLETE"), 1),
                         Text(S("RESPONSABLE_SIEGE"), 50),
                         Text(S("RESPONSABLE_PRENOM_SIEGE"), 50),
                         Int(S("RESPONSABLE_SIEGE_CODE_TITRE")),
                         Text(S("LIBELLE_ECOLE_SIEGE"), 250),
                         Text(S("ADRESSE_SIEGE"), 100),
                         Text(S("CODE_POSTAL_SIEGE"), 10),
                         Text(S("LOCALITE_SIEGE"), 50),
                         Int(S("FLG_FONDAMENTAL")),
                         Int(S("FLG_RESERV_TABLETTE"))},
                        {S("IMPLANTATION_ID")},
                        {}});
    // No primary key: the site part of the row's key may be NULL (a
    // sub-class taught on no particular site).
    m.tables.push_back(
        {S("SOUSCLASSE"),
         {Text(S("CLASSE_CODE"), 10, true), Text(S("SOUS_CLASSE"), 10), Text(S("IMPLANTATION"), 10),
          Text(S("LIBELLE"), 40), Int(S("TITULAIRE")), Int(S("COTITULAIRE")), Text(S("EDUCATEUR"), 30),
          Text(S("ACCOMPAGNATEUR"), 30), DateTime(S("DATE_PUBLICATION")), DateTime(S("DATE_PUBLICATION_SMS")),
          DateTime(S("DATE_PUBLICATION_MAIL")), DateTime(S("DATE_PUBLICATION_LMV_2")),
          DateTime(S("DATE_PUBLICATION_SMS_2")), DateTime(S("DATE_PUBLICATION_MAIL_2")),
          Int(S("NUMERO_SERVICE_REPAS")), Int(S("FLG_COURS_MERCRE_PM")), Int(S("ANNEE_SCOLAIRE"), true)},
         {},
         {{S("ANNEE_SCOLAIRE"), S("CLASSE_CODE")}}});
    m.tables.push_back({S("CLASSE2"),
                        {Int(S("CLASSE_ID"), true), Text(S("CODE_CLASSE"), 20), Text(S("IMPLANTATION"), 10),
                         Int(S("NUM_SERVICE"))},
                        {S("CLASSE_ID")},
                        {}});
    m.tables.push_back(
        {S("MATIERES_CLASSES_MODULES"),
         {Int(S("MATIERES_CLASSES_MODULES_ID"), true), Int(S("ANNEESCOLAIRE")), Int(S("MATIERESCLASSEID")),
          Int(S("NUM_MODULE")), Text(S("LIBELLE"), 250), Int(S("PONDERATION"))},
         {S("MATIERES_CLASSES_MODULES_ID")},
         {{S("ANNEESCOLAIRE")}}});
    m.tables.push_back({S("CONGES"),
                        {Int(S("CONGE_ID"), true), DateTime(S("DATE_DEBUT")), DateTime(S("DATE_FIN")),
                         Text(S("LIBELLE"), 80), Int(S("TYPE_ENSEIGNEMENT_CONCERNE")), Int(S("FLG_REPAS")),
                         Int(S("AJOUT_MODULE_REPAS"))},
                        {S("CONGE_ID")},
                        {}});
    m.tables.push_back(
        {S("PERIODE_COURS"), {Int(S("PERIODE"), true), Text(S("HEURE"), 5)}, {S("PERIODE")}, {}});
    m.tables.push_back({S("LISTE_PAYS"),
                        {Text(S("CODE_PAYS"), 20, true), Text(S("LIBELLE_PAYS"), 100),
                         Text(S("LIBELLE_PAYS2"), 100), Int(S("CODE_INS"))},
                        {S("CODE_PAYS")},
                        {}});
    m.tables.push_back(
        {S("LISTE_COMMUNE"),
         {Int(S("COMMUNE_ID"), true), Text(S("LIBELLE_COMMUNE1"), 100), Text(S("LIBELLE_COMMUNE2"), 100)},
         {S("COMMUNE_ID")},
         {}});
    m.tables.push_back(
        {S("ORGANISME_EXTERIEUR"),
         {Int(S("ORGANISME_ID"), true), Text(S("NOM"), 120), Text(S("ADRESSE"), 40), Text(S("NUMERO"), 10),
          Text(S("BOITE"), 10), Text(S("CODE_POSTAL"), 5), Text(S("LOCALITE"), 35), Text(S("PAYS"), 30),
          Text(S("TELEPHONE"), 40), Text(S("PERSONNE_CONTACT"), 50)},
         {S("ORGANISME_ID")},
         {}});
    m.tables.push_back({S("LISTE_ECOLE"),
                        {Int(S("ECOLE_ID"), true), Text(S("NOM"), 100), Text(S("ADRESSE"), 100),
                         Text(S("CODE_POSTAL"), 5), Text(S("LOCALITE"), 40)},
                        {S("ECOLE_ID")},
                        {}});

    m.tables.push_back(MatieresClasses());
    m.tables.push_back({S("MATIERES_CLASSES_PROFS"),
                        {Int(S("MATIERESCLASSESPROF_ID"), true), Int(S("MATIERESCLASSEID")),
                         Int(S("PROFESSEUR_ID"))},
                        {S("MATIERESCLASSESPROF_ID")},
                        {{S("PROFESSEUR_ID")}},
                        {{S("MATIERESCLASSEID"), S("PROFESSEUR_ID")}}});
    // The teacher assignments the year's clean-up removed, as they were
    // (TEcole::NettoieAttributionsProfs names these columns).
    m.tables.push_back({S("TECH_MATIERES_CLASSES_PROFS"),
                        {Int(S("MATIERESCLASSESPROF_ID"), true), Int(S("MATIERESCLASSEID")),
                         Int(S("PROFESSEUR_ID"))},
                        {S("MATIERESCLASSESPROF_ID")},
                        {}});
    // No key of its own: a pupil once per teacher entry.
    m.tables.push_back({S("MATIERES_CLASSES_PROFS_ELEVES"),
                        {Int(S("MATIERESCLASSESPROF_ID"), true), Int(S("ELEVE_ID"), true)},
                        {S("MATIERESCLASSESPROF_ID"), S("ELEVE_ID")},
                        {}});
    m.tables.push_back({S("MATIERES_CLASSES_COMPETENCES"),
                        {Int(S("MATIERESCLASSECOMPETENCE_ID"), true), Int(S("COMPETENCE_ID")),
                         Int(S("MATIERESCLASSE_ID")), Int(S("POS"))},
                        {S("MATIERESCLASSECOMPETENCE_ID")},
                        {{S("MATIERESCLASSE_ID")}, {S("COMPETENCE_ID")}}});
    m.tables.push_back({S("MATIERES_CLASSES_COMPET_PIA"),
                        {Int(S("MATIERES_CLASSES_COMPET_PIA_ID"), true), Int(S("COMPETENCE_ID")),
                         Int(S("MATIERESCLASSE_ID")), Int(S("POS"))},
                        {S("MATIERES_CLASSES_COMPET_PIA_ID")},
                        {{S("MATIERESCLASSE_ID")}, {S("COMPETENCE_ID")}}});

    m.tables.push_back(
        {S("PERSONNEL"),
         {Int(S("PERSONNEL_ID"), true),       Text(S("NOM"), 50),
          Text(S("PRENOM"), 50),              Text(S("ADRESSE"), 100),
          Text(S("NUMERO"), 10),              Text(S("CODE_POSTAL"), 10),
          Text(S("NUM_BOITE"), 10),           Text(S("CODE_PAYS"), 5),
          Text(S("LOCALITE"), 50),            Text(S("MATRICULE"), 20),
          Int(S("TYPE_PERSONNEL")),           Int(S("CIVILITE")),
          Int(S("PROF_ID")),                  Int(S("FLG_REPAS_GRATUIT")),
          Int(S("FLG_ACCES_BORNE_TECH")),     Text(S("CODE_CARTE"), 30),
          Int(S("FLG_ACHAT_DIRECT")),         Int(S("FLG_ARCHIVER")),
          Int(S("TYPE_TARIF")),               Int(S("FLG_FACTURER")),
          Int(S("NUM_SERVICE")),              Int(S("LOCALITE_ID")),
          Int(S("NATIONALITE_ID")),           Text(S("NISS"), 30),
          Int(S("ETAT_CIVIL_ID")),            DateTime(S("DATE_NAISSANCE")),
          Text(S("LIEU_NAISSANCE"), 50),      Text(S("TELEPHONE_1"), 30),
          Text(S("TELEPHONE_2"), 30),         Text(S("EMAIL"), 100),
          Int(S("NUMERO_MEDICAL")),           Int(S("CENTRE_SANTE_ID")),
          Int(S("FLG_HANDICAPE")),            Text(S("PCONTACT_NOM"), 50),
          Text(S("PCONTACT_PRENOM"), 50),     Text(S("PCONTACT_TELEPHONE"), 30),
          Int(S("PCONTACT_TYPE_PARENTE")),    Text(S("IBAN"), 40),
          Text(S("BIC"), 15),                 Text(S("NOM_TITULAIRE"), 50),
          Text(S("PRENOM_TITULAIRE"), 50),    DateTime(S("DATE_SERMENT")),
          Int(S("FLG_PRESTE")),               DateTime(S("DATE_1RE_ENTREE_ETABLISSEMENT")),
          DateTime(S("DATE_1RE_ENTREE_FWB")), DateTime(S("REPAS_SMS")),
          Int(S("PREFERENCE_RESTO_ID")),      Blob(S("PHOTO"))},
         {S("PERSONNEL_ID")},
         {{S("PROF_ID")}}});
    m.tables.push_back({S("PERSONNEL_TYPE"),
                        {Int(S("PERSONNEL_TYPE_ID"), true), Text(S("LIBELLE"), 200), Int(S("FLG_EXTERNE"))},
                        {S("PERSONNEL_TYPE_ID")},
                        {}});
    // A staff member's diplomas and family. DIPLOME_ID holds a diploma
    // variant's identifier (LISTE_DIPLOMES_VARIANTES), not a DIPLOME row's.
    m.tables.push_back({S("MDP_DIPLOMES"),
                        {Int(S("MDP_DIPLOMES_ID"), true), Int(S("PERSONNEL_ID")), Int(S("DIPLOME_ID")),
                         Int(S("DIPLOME_COMPLEMENTAIRE_ID")), Int(S("TITRE_PEDAGOGIQUE_ID")),
                         DateTime(S("DATE_OBTENTION")), Int(S("ETABLISSEMENT_ID")), Text(S("DIPLOME_LANGUE"), 30),
                         Text(S("OPTION_PHILOSOPHIQUE"), 30), Text(S("NOTES"), 255)},
                        {S("MDP_DIPLOMES_ID")},
                        {{S("PERSONNEL_ID")}}});
    m.tables.push_back({S("MDP_INFO_FAMILLE"),
                        {Int(S("MDP_INFO_FAMILLE_ID"), true), Int(S("PERSONNEL_ID")), Text(S("NOM"), 30),
                         Text(S("PRENOM"), 30), Int(S("TYPE_CATEGORIE_PARENTE")), Text(S("LIEN_PARENTE"), 40),
                         DateTime(S("DATE_NAISSANCE")), Text(S("LIEU_NAISSANCE"), 35), Text(S("ADRESSE"), 40),
                         Text(S("NUMERO"), 10), Text(S("BOITE"), 10), Int(S("LOCALITE_ID")),
                         Int(S("FLG_HANDICAPE")), Int(S("FLG_A_CHARGE")), Int(S("TYPE_ALLOCATION_FAMILIALE"))},
                        {S("MDP_INFO_FAMILLE_ID")},
                        {{S("PERSONNEL_ID")}}});
    // One row per pupil and class subject of a class code, site and year.
    m.tables.push_back({S("GROUPE_CLASSES"),
                        {Int(S("GROUPE_CLASSE_ID"), true), Int(S("ELEVE_ID")), Int(S("MATIERECLASSE_ID")),
                         Text(S("NOM_GROUPE"), 10), Int(S("PROFESSEUR_ID")), Text(S("CODE_CLASSE"), 10),
                         Text(S("IMPLANTATION"), 10), Int(S("ANNEE_SCOLAIRE"))},
                        {S("GROUPE_CLASSE_ID")},
                        {{S("ANNEE_SCOLAIRE"), S("CODE_CLASSE"), S("IMPLANTATION")}, {S("PROFESSEUR_ID")}}});

    m.tables.push_back(EtudesSupprimees());
    // The class report cards' periods, as far as the DASPA report card's
    // periods read them (the evaluation model declares the rest).
    m.tables.push_back({S("BULLETIN_CLASSE_PERIODE"),
                        {Int(S("BULLETINCLASSEID"), true), Int(S("PERIODENUM"), true), DateTime(S("DATE_DEBUT")),
                         DateTime(S("DATE_FIN"))},
                        {S("BULLETINCLASSEID"), S("PERIODENUM")},
                        {}});
    // The pupils' table, as far as the imports' lookup by matricule needs it
    // (the student model declares it whole), so that its index below has a
    // table in every database of the school year.
    m.tables.push_back({S("ELEVES"), {Int(S("ELEVE_ID"), true), Text(S("MATRICULE"), 20)}, {S("ELEVE_ID")}, {}});
    // Year closing, merges and duplicate files.
    AddYearMaintenanceTables(m.tables);

    m.seed = [](TDatabase &db) {
        // CLASSE2 draws from a counter like every other table: no identity columns.
        for (const char *name : {"MATIERES", "PROFESSEURS", "IMPLANTATION", "CLASSE2", "MATIERES_CLASSES_MODULES",
                                 "CONGES", "ORGANISMES", "MATIERES_CLASSES", "MATIERESCLASSESPROF",
                                 "MATIERESCLASSESCOMPETENCE", "MATIERES_CLASSES_COMPET_PIA", "PERSONNEL",
                                 "PERSONNEL_TYPE", "GROUPE_CLASSES", "MdpDiplomes", "InfoFamille"})
            EnsureCounterRow(db, QString::fromLatin1(name));
        // The imports find each pupil of a file by matricule: without an
        // index every lookup reads the whole school.
        db.Execute(S("CREATE INDEX IF NOT EXISTS IX_ELEVES_MATRICULE ON ELEVES (MATRICULE)"));
    };
    Schema::Register(std::move(m));
    RegisterStaffSchema();
}
