#pragma once

// The staff module's share of the schema: the registration values kept in
// PERSONNEL, and the member columns of the meal tables its checks read.
// Registered by RegisterSchoolSchema after the school's own tables.
void RegisterStaffSchema();
